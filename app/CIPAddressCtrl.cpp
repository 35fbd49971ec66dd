/*
 * Builds four line edits with dot labels between them in a tight horizontal layout, all sharing
 * one digits-only validator. Every field's key presses pass through eventFilter, which handles
 * Tab, the arrows, paste and the dot key. OnEdited reacts to typing by capping a part above 255
 * and moving on after a third digit. m_movedByDigits links the two, so a dot typed just after an
 * automatic move is absorbed instead of moving again.
 */
#include "app/CIPAddressCtrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "app/Platform.h"
#include "resources/Texts.h"

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Zero to three digits are allowed, so values up to 999 can be typed; OnEdited caps them. One
    // validator, owned by the control, serves all four fields.
    auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            layout->addWidget(new QLabel(".", this));
        }
        auto* field = new QLineEdit(this);
        field->setValidator(validator);
        field->setAlignment(Qt::AlignCenter);
        // Only the first field is a tab stop; a click still reaches any field.
        field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        field->installEventFilter(this);
        // textEdited fires only for user edits, so setText in SetAddress or in the cap does not
        // call OnEdited again.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
        layout->addWidget(field, 1);
        m_fields[i] = field;
    }
    // Focusing the control focuses the first field.
    setFocusProxy(m_fields[0]);
}

bool CIPAddressCtrl::IsBlank() const { return ::IsBlank(Fields()); }

void CIPAddressCtrl::ClearAddress() {
    for (QLineEdit* field : m_fields) {
        field->clear();
    }
}

void CIPAddressCtrl::SetAddress(const Octets& octets) {
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->setText(QString::number(octets[i]));
    }
}

FormAddress CIPAddressCtrl::Fields() const {
    FormAddress address{};
    for (int i = 0; i < 4; ++i) {
        if (!m_fields[i]->text().isEmpty()) {
            // Blank fields keep their value-initialised entry; the digits-only text is capped at
            // 255.
            address[i] = static_cast<uint8_t>(std::min(m_fields[i]->text().toInt(), 255));
        }
    }
    return address;
}

void CIPAddressCtrl::SetAccessibleCaption(const QString& caption) {
    setAccessibleName(caption);
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->setAccessibleName(
            QStringLiteral("%1, part %2 of 4").arg(caption).arg(i + 1));
    }
}

void CIPAddressCtrl::LeaveControl(bool forward) {
    // The focus chain runs through the fields in order; from the last field
    // (or the first, going back) the next tab stop lies outside the control.
    QLineEdit* edge = m_fields[forward ? 3 : 0];
    // Focus is put on the edge field first, so focusNextPrevChild steps out of the control instead
    // of onto a sibling field.
    if (edge != focusWidget()) {
        edge->setFocus(Qt::OtherFocusReason);
    }
    focusNextPrevChild(forward);
}

bool CIPAddressCtrl::MoveByArrow(int index, int key) {
    QLineEdit* field = m_fields[index];
    // With a selection, the arrows keep their usual line-edit behaviour.
    if (field->hasSelectedText()) {
        return false;
    }
    // Example: in a field holding "12" with the cursor at 2, Right moves to the start of the next
    // field.
    if (key == Qt::Key_Right && index < 3 && field->cursorPosition() == field->text().size()) {
        m_fields[index + 1]->setFocus(Qt::OtherFocusReason);
        m_fields[index + 1]->setCursorPosition(0);
        return true;
    }
    if (key == Qt::Key_Left && index > 0 && field->cursorPosition() == 0) {
        m_fields[index - 1]->setFocus(Qt::OtherFocusReason);
        // end(false) puts the cursor at the end without selecting.
        m_fields[index - 1]->end(false);
        return true;
    }
    return false;
}

void CIPAddressCtrl::MoveTo(int index) {
    m_fields[index]->setFocus();
    m_fields[index]->selectAll();
}

void CIPAddressCtrl::OnEdited(int index) {
    QLineEdit* field = m_fields[index];
    // Example: typing "300" sets the field to 255, shows the message with 300 and selects the
    // part. The return skips the third-digit move.
    if (const int value = field->text().toInt(); value > 255) {
        field->setText("255");
        platform::MessageBox(texts::PartOutOfRange.arg(value));
        field->setFocus();
        field->selectAll();
        return;
    }
    if (field->text().size() == 3 && index < 3) {
        MoveTo(index + 1);
        // The next key event reads this marker, which tells eventFilter that the move was
        // automatic.
        m_movedByDigits = index + 1;
    }
}

bool CIPAddressCtrl::PasteAddress(const QString& text) {
    // Text without a dot returns false, so a part's digits paste normally under the validator.
    if (!text.contains('.')) {
        return false;
    }
    if (!IsDottedIPv4(text.toLatin1())) {
        // Dotted text that is not an address is consumed after the message, which shows its first
        // 40 characters.
        platform::MessageBox(texts::NotAnAddress.arg(text.left(40)));
        return true;
    }
    SetAddress(ParseDottedAddress(text.toLatin1()));
    MoveTo(3);
    return true;
}

bool CIPAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
    const auto field = std::find(m_fields.begin(), m_fields.end(), watched);
    // Only key presses on the four fields are handled here.
    if (event->type() != QEvent::KeyPress || field == m_fields.end()) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const int index = static_cast<int>(field - m_fields.begin());
    // Shift is still allowed, so Shift+Tab, which may arrive as Backtab, also leaves the control.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        LeaveControl(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    // The keypad modifier is ignored so keypad arrows behave the same; Shift+arrow selection
    // passes through to the field.
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        return MoveByArrow(index, key->key());
    }
    if (key->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text().trimmed();
        if (PasteAddress(pasted)) {
            return true;
        }
        return false;  // a part's digits paste as usual
    }
    const QString text = key->text();
    if (text.isEmpty()) {
        return false;  // Shift and the like
    }
    const bool justMoved = m_movedByDigits == index;
    // The marker is cleared on every key that has text, so only the key right after an automatic
    // move sees it.
    m_movedByDigits = -1;
    if (text != ".") {
        return false;
    }
    // Example: after typing "192" the control moves to part 2, and the next "." is swallowed
    // there. After "10", a "." moves on. A dot is never inserted into a field.
    if (!justMoved && index < 3 && !(*field)->text().isEmpty()) {
        MoveTo(index + 1);
    }
    return true;
}
