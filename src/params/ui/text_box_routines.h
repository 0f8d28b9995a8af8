#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class QLineEdit;
class QWidget;

// The small text-box routines every screen shares, and the validation of a field
// when the focus leaves it for a control that validates.
namespace zpx {

// Selects the whole text of the box.
void SelAllText(QLineEdit& box);
// Enter and arrow down move the focus to the next field in tab order, arrow up to
// the previous one; true when `key` was one of them.
bool KeyMove(QWidget& from, int key);

// Validates fields when they are left. A field's check runs when the focus moves
// from it by Tab, Enter or the arrows, or when the user clicks a watched control;
// a failing check keeps the focus in the field with its text selected, and the
// click never reaches the control. Controls that are not watched (the exit button,
// the status bar) never validate: clicking them leaves the field's check pending
// until a watched control is clicked, as the field was never properly left.
class FieldValidation : public QObject {
    Q_OBJECT
public:
    using Check = std::function<bool()>;
    using Action = std::function<void()>;

    explicit FieldValidation(QObject* parent = nullptr);

    // A text box with its check. It selects its text on focus, moves on with
    // Enter/arrows and swallows Enter. `pick` (optional) runs on F8 and double click.
    void addField(QLineEdit* box, Check check, Action pick = {});
    // Watches every focusable child of `form` except the fields and `exempt`.
    void watchControls(QWidget& form, const std::vector<QWidget*>& exempt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        Check check;
        Action pick;
    };
    bool fieldEvent(QLineEdit* box, const Field& field, QEvent* event);
    bool runCheck(QLineEdit* box);
    // True when the click may go on: the field left by mouse (if any) is valid.
    bool settlePending(QObject* target);

    std::map<QObject*, Field> m_fields;
    QPointer<QLineEdit> m_pending;
};

} // namespace zpx
