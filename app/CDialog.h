#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>

class CIPAddressCtrl;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Dialog units: a quarter of the dialog font's average character width across,
// an eighth of its height down. Windows laid out in them keep their proportions
// whatever font the desktop resolves.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int X(int units) const { return units * m_baseX / 4; }
    int Y(int units) const { return units * m_baseY / 8; }
    // A width that a layout gives in pixels of the reference font (8-point MS
    // Sans Serif, 6 pixels across per base unit), grown as that font's base
    // unit grows to this font's, so the same text fits.
    int Pixels(int referencePixels) const { return referencePixels * m_baseX / kReferenceBaseX; }
    QRect Rect(int x, int y, int width, int height) const {
        return {X(x), Y(y), X(width), Y(height)};
    }

private:
    static constexpr int kReferenceBaseX = 6;
    int m_baseX;
    int m_baseY;
};

// The font every window of the application is laid out in.
QFont DialogFont();

// A window built from a fixed layout in dialog units. The owner sets its
// members, then DoModal runs OnInitDialog and shows it modally. Tests may call
// OnInitDialog and show() instead, to drive it without blocking.
class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(QWidget* parent = nullptr);

    virtual bool OnInitDialog() { return true; }
    // While the window is open, the help window belongs to it, so that it
    // stays usable beside it.
    int DoModal();
    // Enter while the focus is not on a push button; closes the window.
    virtual void OnOK() { accept(); }

protected:
    // While busy (a transfer under way) the window refuses to close.
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }
    void keyPressEvent(QKeyEvent* event) override;
    // A window larger than its screen's free area opens inside that area,
    // its contents scrollable; every window opens with its frame, title bar
    // included, inside that area.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

    const DialogUnits& Units() const { return m_units; }
    // The client area in dialog units, below `top` pixels of menu and toolbar.
    void SetClientSize(int width, int height);
    void SetTopOffset(int pixels) { m_top = pixels; }
    template <class Widget>
    Widget* Place(Widget* widget, int x, int y, int width, int height) {
        widget->setGeometry(m_units.Rect(x, y, width, height).translated(0, m_top));
        return widget;
    }
    // Widens a placed field about its centre, where its width in dialog units
    // is too narrow in this font, so that `widest` shows whole.
    void ShowWhole(QLineEdit* edit, const QString& widest);
    // A centred, sunken label as the list windows have them.
    QLabel* Label(const QString& text, int x, int y, int width, int height);
    // Names a field by its label, for the keyboard (the label's buddy) and for
    // assistive technology (the field's accessible name).
    static void NameBy(QLabel* label, QWidget* field);
    QGroupBox* Group(const QString& title, int x, int y, int width, int height);
    QPushButton* Button(const QString& text, int x, int y, int width, int height);

    // The labelled "IP Address", "User ID" and "Password" fields of the windows
    // that reach a device; the password shows masked. Neither text has a length
    // limit.
    struct LoginFields {
        CIPAddressCtrl* address;
        QLineEdit* userId;
        QLineEdit* password;
    };
    LoginFields MakeLoginFields(int addressY, int addressWidth, int userY);

private:
    void FitScreen();

    DialogUnits m_units;
    bool m_fitted = false;
    bool m_frameKnown = false;  // the window system has told the window's frame
    int m_top = 0;
    bool m_busy = false;
};
