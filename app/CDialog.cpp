/*
 * Base for windows laid out in dialog units. DialogUnits measures the dialog font once, and Place,
 * Label, Group and Button turn unit rectangles into pixels, shifted down by m_top. DoModal runs
 * OnInitDialog and lends the help window to the dialog around exec. On the first show, FitScreen
 * moves an oversized window's contents into a scroll area, and showEvent and moveEvent keep the
 * frame within the screen. While m_busy is set, both closing and done are refused.
 */
#include "app/CDialog.h"

#include "app/CIPAddressCtrl.h"
#include "app/Help.h"
#include "app/ScreenFit.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <limits>

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // Worked example: an alphabet 312 pixels wide gives an average of 312 / 26 = 12, and (12 + 1)
    // / 2 = 6 as the base unit. The +1 rounds half the average upwards.
    const int alphabet =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = (alphabet / 26 + 1) / 2;
    m_baseY = metrics.height();
}

QFont DialogFont() {
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The units are measured from their own DialogFont() value, the same font that setFont gives the
// widget.
CDialog::CDialog(QWidget* parent) : QDialog(parent), m_units(DialogFont()) {
    setFont(DialogFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int CDialog::DoModal() {
    // OnInitDialog's result is ignored, and it runs before the help window is lent. The help
    // window is taken back only after exec returns.
    OnInitDialog();
    LendHelpTo(this);
    const int result = exec();
    TakeHelpBackFrom(this);
    return result;
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is caught here before QDialog's default-button handling ever sees it; every other key
    // goes to QDialog.
    if (enter) {
        // With no default button, Enter presses the focused button, or else is OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            OnOK();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialog::showEvent(QShowEvent* event) {
    // Fitting happens only once, so showing the window again does not wrap its contents in a
    // second scroll area.
    if (!m_fitted) {
        m_fitted = true;
        FitScreen();
    }
    // Placed by the dialog (centred) first, then kept where its frame shows.
    QDialog::showEvent(event);
    KeepWithinScreen(this);
    // If the frame is not known yet, moveEvent places the window once more when the window system
    // reports the frame.
    m_frameKnown = frameGeometry() != geometry();
}

void CDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The window system tells the real frame only once it has decorated the
    // window: the window is placed once more with it.
    if (isVisible() && !m_frameKnown && frameGeometry() != geometry()) {
        m_frameKnown = true;
        KeepWithinScreen(this);
    }
}

void CDialog::FitScreen() {
    const QRect work = FreeArea(this);
    if (work.isEmpty()) {
        return;
    }
    const QSize room = work.marginsRemoved(FrameAllowance(this)).size();
    const QSize whole = size();
    // Room is the free area less the frame allowance; a window that fits both ways is left
    // untouched.
    if (whole.width() <= room.width() && whole.height() <= room.height()) {
        return;
    }
    // The laid-out contents move onto a page inside a scroll area.
    auto* page = new QWidget;
    page->setFixedSize(whole);
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            // Geometry and hidden state are read before reparenting, because setParent hides a
            // widget and its place must carry over to the page.
            const QRect place = child->geometry();
            const bool shown = !child->isHidden();
            child->setParent(page);
            child->setGeometry(place);
            child->setVisible(shown);
        }
    }
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(page);
    // A scroll bar takes its room from the page's view: the window grows by
    // it where the screen allows, so that the page's edges stay in sight.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    const bool tall = whole.height() > room.height();
    // Example with a 16-pixel bar: room 800x600 and whole 700x900 make it tall but not wide (716
    // <= 800), so the result is 716x600 after bounding. Whole 900x500 is wide only, since 516 <=
    // 600, so the result is 800x516.
    const bool wide = whole.width() + (tall ? bar : 0) > room.width();
    QSize fitted = whole;
    if (tall || (wide && whole.height() + bar > room.height())) {
        fitted.rwidth() += bar;
    }
    if (wide) {
        fitted.rheight() += bar;
    }
    fitted = fitted.boundedTo(room);
    setFixedSize(fitted);
    // The scroll area covers the whole fixed client rectangle, including any top offset area,
    // because every direct child moved onto the page.
    scroller->setGeometry(rect());
    scroller->show();
    // Centred in the free area; the dialog does not place it again.
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, fitted,
                                              work.marginsRemoved(FrameAllowance(this)));
    // pos() is the frame's origin and geometry() the client's, so moving pos by the client's
    // offset puts the client rectangle at the centred place.
    move(pos() + centred.topLeft() - geometry().topLeft());
}

void CDialog::closeEvent(QCloseEvent* event) {
    // The close button is ignored while busy; done below also swallows accept, reject and Escape.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CDialog::done(int result) {
    if (!m_busy) {
        QDialog::done(result);
    }
}

void CDialog::SetClientSize(int width, int height) {
    // The top offset is added in pixels, not in units.
    setFixedSize(m_units.X(width), m_units.Y(height) + m_top);
}

void CDialog::ShowWhole(QLineEdit* edit, const QString& widest) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    // The line edit keeps two pixels clear on either side of its text, and one
    // for the cursor.
    const int available =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
        margins.left() - margins.right() - 4;
    // Example: 40 pixels available and a 44-pixel widest text give 44 + 1 - 40 = 5 missing, so the
    // edit grows 2 to the left and 3 to the right, exactly 5 in all.
    const int missing = edit->fontMetrics().horizontalAdvance(widest) + 1 - available;
    if (missing > 0) {
        const QRect place = edit->geometry();
        edit->setGeometry(place.adjusted(-missing / 2, 0, missing - missing / 2, 0));
    }
}

QLabel* CDialog::Label(const QString& text, int x, int y, int width, int height) {
    auto* label = Place(new QLabel(text, this), x, y, width, height);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

void CDialog::NameBy(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    // An address control names itself and each of its four parts; any other field only gets an
    // accessible name.
    if (auto* address = qobject_cast<CIPAddressCtrl*>(field)) {
        address->SetAccessibleCaption(label->text());
    } else {
        field->setAccessibleName(label->text());
    }
}

QGroupBox* CDialog::Group(const QString& title, int x, int y, int width, int height) {
    auto* group = Place(new QGroupBox(title, this), x, y, width, height);
    // Lowering keeps the group box behind the fields placed inside it, whichever was created
    // first.
    group->lower();
    return group;
}

QPushButton* CDialog::Button(const QString& text, int x, int y, int width, int height) {
    auto* button = Place(new QPushButton(text, this), x, y, width, height);
    // Focus alone never makes this button the default; Enter clicks a focused button through
    // keyPressEvent instead.
    button->setAutoDefault(false);
    return button;
}

CDialog::LoginFields CDialog::MakeLoginFields(int addressY, int addressWidth, int userY) {
    QLabel* addressLabel = Label("IP Address", 16, addressY, 44, 15);
    LoginFields fields{Place(new CIPAddressCtrl(this), 65, addressY, addressWidth, 15), nullptr,
                       nullptr};
    NameBy(addressLabel, fields.address);
    QLabel* userLabel = Label("User ID", 15, userY, 45, 15);
    fields.userId = Place(new QLineEdit(this), 65, userY, 50, 15);
    NameBy(userLabel, fields.userId);
    QLabel* passwordLabel = Label("Password", 125, userY, 45, 15);
    fields.password = Place(new QLineEdit(this), 175, userY, 50, 15);
    NameBy(passwordLabel, fields.password);
    fields.password->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {fields.userId, fields.password}) {
        edit->setAlignment(Qt::AlignCenter);
        // This lifts QLineEdit's default limit of 32767 characters.
        edit->setMaxLength(std::numeric_limits<int>::max());  // no limit
    }
    return fields;
}
