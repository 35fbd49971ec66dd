#pragma once

#include <QWidget>
#include <array>

#include "app/DottedAddress.h"

class QLineEdit;

// Four fields of 0 to 255 separated by dots. A field may be blank, which is
// not the same as 0; reading the address takes blank fields as 0. A third digit
// or a dot moves on to the next field with its text selected, so a dotted
// address typed over the control replaces it. The control is one tab stop:
// Tab and Shift+Tab leave it, "." and the arrow keys move between its fields.
// Pasting a dotted address into any field fills all four; a part typed over
// 255 is refused with a message naming the range, and becomes 255.
class CIPAddressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CIPAddressCtrl(QWidget* parent = nullptr);

    bool IsBlank() const;
    void ClearAddress();
    void SetAddress(const Octets& octets);
    // The four fields as they stand, each blank or 0 to 255.
    FormAddress Fields() const;
    // Blank fields read as 0.
    Octets Address() const { return TakeAddress(Fields()); }
    QLineEdit* Field(int index) const { return m_fields[index]; }
    // Names the control for assistive technology, and each field as its part:
    // "IP Address, part 1 of 4".
    void SetAccessibleCaption(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEdited(int index);
    // Fills the four fields from a pasted dotted address; false for other text.
    bool PasteAddress(const QString& text);
    void MoveTo(int index);
    // Tab and Shift+Tab from any field: on to the control after this one, or
    // back to the one before.
    void LeaveControl(bool forward);
    // Left at a field's start and Right at its end go on to the next field.
    bool MoveByArrow(int index, int key);
    std::array<QLineEdit*, 4> m_fields{};
    // The field a third digit has just moved to: a dot typed next is the one
    // that ends the part already done, and stays there.
    int m_movedByDigits = -1;
};
