/*
 * Holds the dialogs' owner; the QPointer turns null once it is destroyed.
 */
#include "params/ui/dialog_owner.h"

namespace zpx {

namespace {
QPointer<QWidget> g_owner;
}

void setDialogOwner(QWidget* owner) {
    g_owner = owner;
}

QWidget* dialogOwner() {
    return g_owner;
}

} // namespace zpx
