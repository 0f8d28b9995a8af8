/*
 * Holds the shared text-box routines and the field validator. FieldValidation filters events on
 * both its fields and the watched controls. Leaving a field by keyboard runs its check at once.
 * Leaving it by mouse only records it in m_pending, a QPointer that becomes null if the box is
 * destroyed. The next mouse press on a watched control or another field then runs that check and
 * swallows the click if it fails.
 */
#include "params/ui/text_box_routines.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace zpx {

namespace {

bool canTakeFocus(const QWidget& w) {
    // Only widgets that accept Tab focus count; ClickFocus-only widgets are skipped.
    return w.isVisible() && w.isEnabled() && (w.focusPolicy() & Qt::TabFocus);
}

} // namespace

void SelAllText(QLineEdit& box) {
    box.setSelection(0, static_cast<int>(box.text().size()));
}

bool KeyMove(QWidget& from, int key) {
    const bool forward = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down;
    if (!forward && key != Qt::Key_Up)
        return false;
    QWidget* w = &from;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w && w != &from && !(canTakeFocus(*w) && w->window() == from.window()));
    if (w && w != &from) {
        // A key moved the focus: let the style draw the focus mark, as after Tab.
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    // True even when no other field exists, so the caller still treats the key as handled.
    return true;
}

FieldValidation::FieldValidation(QObject* parent)
    : QObject(parent) {}

void FieldValidation::addField(QLineEdit* box, Check check, Action pick) {
    m_fields[box] = Field{std::move(check), std::move(pick)};
    box->installEventFilter(this);
}

void FieldValidation::watchControls(QWidget& form, const std::vector<QWidget*>& exempt) {
    const auto children = form.findChildren<QWidget*>();
    for (QWidget* w : children) {
        // Fields are skipped because they already filter themselves; NoFocus widgets and `exempt`
        // are skipped so clicks on them never validate.
        if (w->focusPolicy() == Qt::NoFocus || m_fields.count(w) ||
            std::find(exempt.begin(), exempt.end(), w) != exempt.end())
            continue;
        w->installEventFilter(this);
        // A scroll area's clicks arrive on its viewport, so the viewport is filtered too;
        // eventFilter maps those clicks back to the area.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            area->viewport()->installEventFilter(this);
    }
}

bool FieldValidation::runCheck(QLineEdit* box) {
    // at() needs a registered box; every caller passes one taken from m_fields.
    if (m_fields.at(box).check())
        return true;
    box->setFocus(Qt::OtherFocusReason);
    SelAllText(*box);
    return false;
}

bool FieldValidation::settlePending(QObject* target) {
    QLineEdit* box = m_pending;
    if (!box || box == target)
        return true;
    // Cleared before the check, so a pending check runs at most once; the refocus after a failure
    // would clear it in FocusIn anyway.
    m_pending = nullptr;
    return runCheck(box);
}

bool FieldValidation::fieldEvent(QLineEdit* box, const Field& field, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        // Coming back to the pending field means it was never left, so its check is dropped.
        if (m_pending == box)
            m_pending = nullptr;
        // After a mouse click the click itself places the cursor; select afterwards.
        QTimer::singleShot(0, box, [box] { SelAllText(*box); });
        return false;
    case QEvent::FocusOut:
        // Focus lost any other way is not recorded: keyboard exits were already checked at the key
        // press.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            m_pending = box;
        return false;
    case QEvent::MouseButtonPress:
        // A click in a field settles a different field left by mouse; clicks in the pending field
        // itself pass.
        return !settlePending(box);
    case QEvent::MouseButtonDblClick:
        if (!settlePending(box))
            return true;
        if (field.pick)
            field.pick();
        // A double click reaches the box only when it has no pick.
        return field.pick != nullptr;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // F8 without a pick is not a move key, so it falls through and reaches the box.
        if (key == Qt::Key_F8 && field.pick) {
            field.pick();
            return true;
        }
        const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
                           key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up;
        if (!moves)
            return false;
        if (!runCheck(box))
            return true;
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false; // Qt moves the focus
        KeyMove(*box, key);
        return true; // Enter never reaches the box: no beep, no new line
    }
    default:
        return false;
    }
}

bool FieldValidation::eventFilter(QObject* watched, QEvent* event) {
    if (const auto it = m_fields.find(watched); it != m_fields.end()) {
        // QWidget's destructor still sends a box events (focus out, hide) after the
        // QLineEdit part of it is gone; those are no edits to check.
        auto* box = qobject_cast<QLineEdit*>(watched);
        return box && fieldEvent(box, it->second, event);
    }
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    QObject* target = watched;
    // A click on a scroll area's viewport counts as a click on the area itself.
    if (auto* w = qobject_cast<QWidget*>(watched);
        w && w->parentWidget() && qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
        target = w->parentWidget();
    return !settlePending(target);
}

} // namespace zpx
