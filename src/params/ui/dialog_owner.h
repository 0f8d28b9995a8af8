#pragma once

#include <QPointer>
#include <QWidget>

// The program's dialog windows are created at their first use and afterwards only
// hidden and shown again. They belong to the main window, so they live as long as
// it and close with it.
namespace zpx {

void setDialogOwner(QWidget* owner);
QWidget* dialogOwner();

// The one instance of dialog class T, created with the owner at first use.
template <typename T> T& sharedDialog() {
    static QPointer<T> instance;
    if (!instance)
        instance = new T(dialogOwner()); // owned by the main window (Qt parent)
    return *instance;
}

} // namespace zpx
