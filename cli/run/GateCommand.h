#pragma once

#include <QProcess>
#include <QString>
#include <cstddef>

// Starts a wave gate's command through the system's shell, with standard
// output sent to this process's standard error and standard input a pipe:
// /bin/sh -c with the wave's number as $1, or cmd.exe /c on Windows, where
// the number is in %VARNEL_WAVE% only.
// On POSIX systems the command leads a process group of its own.
void StartGateCommand(QProcess& process, const QString& gate, size_t wave);

// Ends a gate's command that is still running, with every process of its
// group on POSIX systems: asked to end first, killed two seconds later.
void StopGateCommand(QProcess& process);
