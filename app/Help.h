#pragma once

#include <QString>

class QObject;
class QWidget;

// The help file, with the name of the executable file (the real one, not a
// link to it) and ".html": beside it, else in the installed data folder
// (../share/varnel seen from bin/). Empty when there is none to read.
QString HelpFile();

// Opens the help file at topic 100, whatever topic was asked for; "Failed to
// launch help." when it cannot be shown. The help window stays beside the other
// windows without blocking them, and there is only one: a later request brings
// it to the front at topic 100 again.
void WinHelp();

// A modal window blocks the windows beside it: while window is open the help
// window (when there is one) belongs to it, and goes back to the window the
// user then works in once it closes.
void LendHelpTo(QWidget* window);
void TakeHelpBackFrom(QWidget* window);

// Makes F1 without Shift, Ctrl or Alt open the help in every window.
void InstallHelpKey(QObject* application);
