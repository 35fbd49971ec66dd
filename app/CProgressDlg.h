#pragma once

#include <QDialog>

#include "app/ProgressBarModel.h"
#include "app/ProgressReport.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The small window in which transfers show how they advance: a caption, two
// lines and two bars. Its owner sets the texts and bars, then Refresh shows
// them at once; texts set without a Refresh are not seen. While it shows it
// blocks its owner's input, and its Stop button, Escape or its close box ask
// the work under way to stop: Poll then answers false until the next Reset.
class CProgressDlg : public QDialog, public ProgressReport {
    Q_OBJECT
public:
    CProgressDlg();

    // Creates the window hidden, owned by owner's window.
    void Create(QWidget* owner);

    void Reset() override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    void SetLine1(const QString& text) override { m_strLine1 = text; }
    void SetLine2(const QString& text) override { m_strLine2 = text; }
    ProgressBarModel& StepBar() override { return m_ctlStepBar; }
    ProgressBarModel& TotalBar() override { return m_ctlTotalBar; }
    void Refresh() override;
    void Hide() override { hide(); }
    // Keeps the windows painting and this one (and any window it does not
    // block, such as the help) taking input during a transfer; false once
    // the user asked to stop.
    bool Poll() override;
    bool StopRequested() const { return m_stopRequested; }
    void RequestStop();

    QString m_strLine1;
    QString m_strLine2;
    ProgressBarModel m_ctlStepBar;   // the upper bar
    ProgressBarModel m_ctlTotalBar;  // the lower bar

    // What the window shows, for tests.
    QString ShownLine1() const;
    QString ShownLine2() const;
    const QProgressBar* StepBarView() const { return m_stepView; }
    const QProgressBar* TotalBarView() const { return m_totalView; }
    QPushButton* StopButton() const { return m_stopButton; }

protected:
    void reject() override { RequestStop(); }
    void closeEvent(QCloseEvent* event) override;

private:
    void PushTexts();
    void PushBars();

    QLabel* m_line1View;
    QLabel* m_line2View;
    QProgressBar* m_stepView;
    QProgressBar* m_totalView;
    QPushButton* m_stopButton;
    bool m_stopRequested = false;
};
