#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

class QFileDialog;
class QWidget;

// The one way the windows reach message boxes, file dialogs, the folder
// picker and the desktop's web browser. Tests switch it to answering from
// queues, so that windows can be driven without anything blocking.
namespace platform {

enum class Icon { Exclamation, Information, Stop };

// The application title: the executable's name without its directory.
QString AppTitle();

// The window the user works in: the modal one on top, or else the active one.
QWidget* ActiveOwner();

// A modal box with an OK button, captioned with the application title.
void MessageBox(const QString& text, Icon icon = Icon::Exclamation);

// The answers to the question asked before unsaved work would be dropped.
enum class SaveChoice { Save, Discard, Stay };

// A modal question with Save, Discard and Cancel buttons, Save the default;
// Escape and the close box answer Stay.
SaveChoice AskToSave(const QString& text);

// Filters are written "Description (*.ext)|*.ext|". Both answer the chosen
// file's full path, or an empty text when the user cancelled. They open in
// startFolder, or on the desktop when it is empty, missing or a folder of a
// pseudo file system. No file dialog opens a file to choose its icon.
QString OpenFileName(QWidget* owner, const QString& proposedName, const QString& filter,
                     const QString& startFolder = {});
// Asks before an existing file is replaced; defaultExtension such as "*.cpe"
// is added to a name typed without one.
QString SaveFileName(QWidget* owner, const QString& proposedName, const QString& filter,
                     const QString& defaultExtension, const QString& startFolder = {});
// Only folders can be chosen, starting in startFolder as the file dialogs do;
// the title is the instruction the picker shows. The root answers "/", other
// folders have no trailing separator. Empty when cancelled.
QString BrowseForFolder(const QString& title, const QString& startFolder = {});

void OpenUrl(const QUrl& url);

// The filter text as Qt's file dialog takes it.
QString DialogFilter(const QString& filter);

namespace testing {

struct ShownMessage {
    QString caption;
    QString text;
    Icon icon;
};

// From now on nothing is shown: messages are recorded, dialogs answer from the queue.
void Enable();
// The next file or folder dialog answers this; an empty text cancels.
void SetNextFileName(const QString& path);
// Called with each file or folder dialog as it would show, before it answers.
void OnFileDialog(std::function<void(const QFileDialog&)> observer);
std::vector<ShownMessage>& Messages();
std::vector<QUrl>& OpenedUrls();
// The next AskToSave answers this; without one in the queue it answers Discard.
void SetNextAnswer(SaveChoice answer);
// The questions AskToSave was asked, in order.
std::vector<QString>& Questions();
// Called at the moment a message would show, while the windows are as they are then.
void OnMessage(std::function<void(const ShownMessage&)> observer);

}  // namespace testing
}  // namespace platform
