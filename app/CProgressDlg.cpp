/*
 * Builds the progress window. The owner writes m_strLine1, m_strLine2 and the two bar models, and
 * Refresh copies them to the labels and bars, showing the window below the owner's menu bar the
 * first time. Create must be called first to give it an owner and make it window-modal. The Stop
 * button, Escape (through reject) and the close box all end in RequestStop, whose flag Poll
 * reports until Reset clears it.
 */
#include "app/CProgressDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include "app/CDialog.h"
#include "app/ScreenFit.h"

namespace {

QProgressBar* MakeBar(QWidget* parent, QRect geometry) {
    auto* bar = new QProgressBar(parent);
    bar->setGeometry(geometry);
    bar->setTextVisible(false);
    return bar;
}

// A bar whose upper limit is its lower one shows empty, never as busy.
void Show(QProgressBar* view, const ProgressBarModel& model) {
    // Reset leaves both bars at 0..0, so a reset bar lands here and shows 0 of 1.
    if (model.upper() <= model.lower()) {
        view->setRange(0, 1);
        view->setValue(0);
    } else {
        view->setRange(model.lower(), model.upper());
        view->setValue(model.pos());
    }
}

}  // namespace

CProgressDlg::CProgressDlg() : QDialog(nullptr) {
    const DialogUnits units(DialogFont());
    setFont(DialogFont());
    // These placeholder texts stay until the first Reset or Refresh.
    setWindowTitle("Titolo");
    setFixedSize(units.X(217), units.Y(102));
    m_line1View = new QLabel("Line1", this);
    m_line1View->setGeometry(units.Rect(5, 10, 205, 10));
    m_line2View = new QLabel("Line2", this);
    m_line2View->setGeometry(units.Rect(5, 25, 205, 10));
    m_stepView = MakeBar(this, units.Rect(5, 50, 205, 10));
    m_totalView = MakeBar(this, units.Rect(5, 65, 205, 10));
    m_stopButton = new QPushButton("Stop", this);
    m_stopButton->setGeometry(units.Rect(160, 82, 50, 15));
    // Dialog push buttons are auto-default in Qt, so without this Enter would press Stop.
    m_stopButton->setAutoDefault(false);
    connect(m_stopButton, &QPushButton::clicked, this, &CProgressDlg::RequestStop);
}

void CProgressDlg::RequestStop() {
    m_stopRequested = true;
    // Disabling the button shows the request was taken and stops repeated clicks.
    m_stopButton->setEnabled(false);
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    // The window is never closed this way; closing only asks for a stop.
    event->ignore();
    RequestStop();
}

void CProgressDlg::Create(QWidget* owner) {
    setParent(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
    // Its owner (and the owner's owners) take no input while work shows here.
    setWindowModality(Qt::WindowModal);
    // The window stays hidden until the first Refresh.
    hide();
}

void CProgressDlg::PushTexts() {
    m_line1View->setText(m_strLine1);
    m_line2View->setText(m_strLine2);
}

void CProgressDlg::PushBars() {
    Show(m_stepView, m_ctlStepBar);
    Show(m_totalView, m_ctlTotalBar);
}

void CProgressDlg::Reset() {
    m_stopRequested = false;
    m_stopButton->setEnabled(true);
    setWindowTitle(QString());
    m_strLine1.clear();
    m_strLine2.clear();
    for (ProgressBarModel* bar : {&m_ctlStepBar, &m_ctlTotalBar}) {
        bar->SetRange(0, 0);
        bar->SetPos(0);
    }
    PushTexts();
    PushBars();
}

void CProgressDlg::Refresh() {
    PushTexts();
    PushBars();
    // The position is set only when the window is not showing, so it keeps any place it was moved
    // to until it is hidden again.
    if (!isVisible()) {
        if (QWidget* owner = parentWidget()) {
            // The top-left of the owner's client area: below its menu bar.
            const auto* menu = owner->findChild<QMenuBar*>();
            const int top = menu ? menu->mapTo(owner, QPoint(0, menu->height())).y() : 0;
            move(owner->mapToGlobal(QPoint(0, top)));
        }
        show();
        // Done after show, when the window's real size is known.
        KeepWithinScreen(this);
    }
    // Paints at once rather than waiting for the event loop, which the work running on this thread
    // is not yet giving control to.
    repaint();
}

bool CProgressDlg::Poll() {
    // Shown, this window keeps input from the windows it blocks; hidden, it
    // blocks none, so input waits.
    QApplication::processEvents(isVisible() ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
    return !m_stopRequested;
}

QString CProgressDlg::ShownLine1() const { return m_line1View->text(); }
QString CProgressDlg::ShownLine2() const { return m_line2View->text(); }
