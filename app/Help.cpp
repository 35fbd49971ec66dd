#include "app/Help.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Platform.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"

namespace {

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const auto modifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
            if (key->key() == Qt::Key_F1 && !(key->modifiers() & modifiers)) {
                WinHelp();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QString HelpFile() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The executable file's own name, also when started through a link, less
    // the system's suffix for programs (".exe" on Windows).
    QString name = program.fileName();
    if (name.endsWith(QLatin1String(VARNEL_EXECUTABLE_SUFFIX), Qt::CaseInsensitive)) {
        name.chop(QLatin1String(VARNEL_EXECUTABLE_SUFFIX).size());
    }
    name += ".html";
    for (const QString& folder : {QStringLiteral("."), QStringLiteral(VARNEL_DATA_FROM_BIN)}) {
        const QFileInfo file(program.dir().filePath(folder + "/" + name));
        if (file.isReadable()) {
            return file.absoluteFilePath();
        }
    }
    return {};
}

namespace {

QPointer<QDialog>& TheHelpWindow() {
    static QPointer<QDialog> window;
    return window;
}

QDialog* MakeHelpWindow(QWidget* owner) {
    auto* window = new QDialog(owner);
    window->setObjectName("HelpWindow");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(platform::AppTitle() + " Help");
    auto* browser = new QTextBrowser(window);
    browser->setOpenExternalLinks(true);
    (new QVBoxLayout(window))->addWidget(browser);
    window->resize(560, 480);
    return window;
}

// Beside the owner, right or else left, where the screen has room; narrowed to
// the wider side when neither has room for all of it but its contents still
// fit; otherwise where the window system puts it.
void PlaceBeside(QWidget* window, const QWidget* owner) {
    if (!owner) {
        return;
    }
    const QRect work = owner->screen()->availableGeometry();
    const QRect next = owner->frameGeometry();
    // Before it is first shown the window has no frame yet: count the one its
    // owner wears.
    const int frame = window->isVisible() ? 0 : next.width() - owner->width();
    const int width = window->frameGeometry().width() + frame;
    const int right = work.right() - next.right();
    const int left = next.left() - work.left();
    const int room = std::max(left, right);
    if (room < width) {
        if (room - frame < window->minimumSizeHint().width()) {
            return;
        }
        window->resize(room - frame, window->height());
    }
    const int placed = std::min(width, room);
    window->move(right >= placed ? next.right() + 1 : next.left() - placed, next.top());
}

// Moves the help window under owner (nullptr: on its own), where it stood and
// shown as it was.
void MoveUnder(QDialog* window, QWidget* owner) {
    const QRect geometry = window->geometry();
    const bool shown = window->isVisible();
    window->setParent(owner, window->windowFlags());
    window->setGeometry(geometry);
    window->setVisible(shown);
}

// A window under a modal one takes no input, so the help window belongs to
// the window the user works in now.
void KeepUsable(QDialog* window, QWidget* owner) {
    if (!owner || owner == window || window->isAncestorOf(owner) ||
        window->parentWidget() == owner) {
        return;
    }
    MoveUnder(window, owner);
}

}  // namespace

void WinHelp() {
    const QString file = HelpFile();
    if (file.isEmpty()) {
        platform::MessageBox(texts::HelpFailed);
        return;
    }
    QPointer<QDialog>& window = TheHelpWindow();
    QWidget* owner = platform::ActiveOwner();
    if (!window) {
        window = MakeHelpWindow(owner);
        PlaceBeside(window, owner);
    } else {
        KeepUsable(window, owner);
    }
    auto* browser = window->findChild<QTextBrowser*>();
    const QUrl source = QUrl::fromLocalFile(file);
    if (browser->source() != source) {
        browser->setSource(source);
    }
    browser->scrollToAnchor("topic" + QString::number(ids::HelpTopic));
    window->show();
    window->raise();
    window->activateWindow();
}

void LendHelpTo(QWidget* window) {
    if (QDialog* help = TheHelpWindow()) {
        KeepUsable(help, window);
    }
}

void TakeHelpBackFrom(QWidget* window) {
    QDialog* help = TheHelpWindow();
    if (help && help->parentWidget() == window) {
        // To the window the user works in now; with none left, on its own.
        QWidget* owner = platform::ActiveOwner();
        const bool none = !owner || owner == window || owner == help || help->isAncestorOf(owner);
        MoveUnder(help, none ? nullptr : owner);
    }
}

void InstallHelpKey(QObject* application) {
    application->installEventFilter(new HelpKeyFilter(application));
}
