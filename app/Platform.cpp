/*
 * Wraps the program's message boxes, save questions, file dialogs and URL opening. Each entry
 * point checks the shared Hooks record first: once testing::Enable has run, messages, questions
 * and URLs are recorded there, dialogs and questions are answered from queues filled beforehand,
 * and nothing is shown. Otherwise the real Qt window runs, owned by the active modal widget or
 * else the active window. The three file dialogs share one set-up: Qt's settings kept as found
 * while the dialog lives, icons by name only, a start folder from DialogStartFolder and a filter
 * converted by DialogFilter.
 */
#include "app/Platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QStyle>
#include <deque>

#include "app/DialogFolders.h"
#include "app/PlainFileIcons.h"
#include "app/QtSettingsAsFound.h"

namespace platform {
namespace {

// Queues are taken from the front; the vectors only grow unless a test clears them through the
// references the testing functions return.
struct Hooks {
    bool enabled = false;
    std::deque<QString> fileNames;
    std::vector<testing::ShownMessage> messages;
    std::deque<SaveChoice> answers;
    std::vector<QString> questions;
    std::vector<QUrl> urls;
    std::function<void(const testing::ShownMessage&)> observer;
    std::function<void(const QFileDialog&)> dialogObserver;
};

// One instance for the program, made on first use.
Hooks& TestHooks() {
    static Hooks hooks;
    return hooks;
}

QString NextFileName() {
    auto& queue = TestHooks().fileNames;
    if (queue.empty()) {
        // An empty queue answers an empty name, which callers see the same as a cancelled dialog.
        return {};
    }
    QString name = queue.front();
    queue.pop_front();
    return name;
}

// A box with a short text is as narrow as its text, which cuts its caption
// short: it is made wide enough for the caption and the title bar's buttons.
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) {
        return;
    }
    // A spacer as wide as the title text plus four title-bar buttons, in a new row spanning every
    // column, sets the box's least width.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    const int width = title.horizontalAdvance(box.windowTitle()) + buttons;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QString RunFileDialog(QFileDialog& dialog) {
    // In test mode the dialog is built but never run; the observer can check how it was set up.
    if (TestHooks().enabled) {
        if (TestHooks().dialogObserver) {
            TestHooks().dialogObserver(dialog);
        }
        return NextFileName();
    }
    // A cancelled dialog or no selection gives an empty string; otherwise the first selected file,
    // made absolute.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

}  // namespace

QString AppTitle() { return QCoreApplication::applicationName(); }

QWidget* ActiveOwner() {
    // The modal widget comes first; with neither a modal widget nor an active window, the answer
    // is null.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

void MessageBox(const QString& text, Icon icon) {
    const testing::ShownMessage shown{AppTitle(), text, icon};
    if (TestHooks().enabled) {
        if (TestHooks().observer) {
            TestHooks().observer(shown);
        }
        TestHooks().messages.push_back(shown);
        return;
    }
    // Information and Stop map to their own icons; any other value shows a warning.
    const QMessageBox::Icon boxIcon = icon == Icon::Information ? QMessageBox::Information
                                      : icon == Icon::Stop      ? QMessageBox::Critical
                                                                : QMessageBox::Warning;
    QMessageBox box(boxIcon, AppTitle(), text, QMessageBox::Ok, ActiveOwner());
    KeepCaptionWhole(box);
    box.exec();
}

SaveChoice AskToSave(const QString& text) {
    if (TestHooks().enabled) {
        TestHooks().questions.push_back(text);
        auto& answers = TestHooks().answers;
        // With no answer queued, a test gets Discard instead of waiting.
        if (answers.empty()) {
            return SaveChoice::Discard;
        }
        const SaveChoice answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Warning, AppTitle(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, ActiveOwner());
    KeepCaptionWhole(box);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Cancel, Escape and anything else but Save or Discard end in Stay.
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChoice::Save;
        case QMessageBox::Discard:
            return SaveChoice::Discard;
        default:
            return SaveChoice::Stay;
    }
}

QString DialogFilter(const QString& filter) {
    // Input alternates descriptions and patterns: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt
    // *.log);;All (*.*)". A description that already holds its patterns in brackets is left as it
    // is, and a trailing part without a partner is dropped.
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        entries << (parts[i].contains("(" + patterns + ")") ? parts[i]
                                                            : parts[i] + " (" + patterns + ")");
    }
    return entries.join(";;");
}

QString OpenFileName(QWidget* owner, const QString& proposedName, const QString& filter,
                     const QString& startFolder) {
    const QtSettingsAsFound qtSettings;  // outlives the dialog, which writes them
    PlainFileIcons icons;
    QFileDialog dialog(owner, QString(), DialogStartFolder(startFolder), DialogFilter(filter));
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(proposedName);
    return RunFileDialog(dialog);
}

QString SaveFileName(QWidget* owner, const QString& proposedName, const QString& filter,
                     const QString& defaultExtension, const QString& startFolder) {
    const QtSettingsAsFound qtSettings;  // outlives the dialog, which writes them
    PlainFileIcons icons;
    QFileDialog dialog(owner, QString(), DialogStartFolder(startFolder), DialogFilter(filter));
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "*.txt" becomes "txt", the suffix without its dot.
    dialog.setDefaultSuffix(QString(defaultExtension).remove("*."));
    dialog.selectFile(proposedName);
    return RunFileDialog(dialog);
}

QString BrowseForFolder(const QString& title, const QString& startFolder) {
    const QtSettingsAsFound qtSettings;  // outlives the dialog, which writes them
    PlainFileIcons icons;
    QFileDialog dialog(ActiveOwner(), title, DialogStartFolder(startFolder));
    dialog.setIconProvider(&icons);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog);
}

void OpenUrl(const QUrl& url) {
    if (TestHooks().enabled) {
        TestHooks().urls.push_back(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

namespace testing {

// Nothing turns test mode off again; each observer set replaces the one before.
void Enable() { TestHooks().enabled = true; }
void SetNextFileName(const QString& path) { TestHooks().fileNames.push_back(path); }
void OnFileDialog(std::function<void(const QFileDialog&)> observer) {
    TestHooks().dialogObserver = std::move(observer);
}
std::vector<ShownMessage>& Messages() { return TestHooks().messages; }
std::vector<QUrl>& OpenedUrls() { return TestHooks().urls; }
void SetNextAnswer(SaveChoice answer) { TestHooks().answers.push_back(answer); }
std::vector<QString>& Questions() { return TestHooks().questions; }
void OnMessage(std::function<void(const ShownMessage&)> observer) {
    TestHooks().observer = std::move(observer);
}

}  // namespace testing
}  // namespace platform
