#pragma once

#include <QString>

class QObject;

// The help file, with the executable's base name and ".html": beside the
// executable, else in the installed data folder (../share/varnel from bin/).
// Empty when neither is readable.
QString HelpFilePath();

// Opens the help file at topic 100, whatever topic was asked for; "Failed to
// launch help." when there is none.
void WinHelp();

// Makes F1 without Shift, Ctrl or Alt open the help in every window.
void InstallHelpKey(QObject* application);
