#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "output/Outcome.h"

// What --wave-gate does between the waves of a rollout: answers "" to let the
// next wave start, or why the run halts.
using WaveCheckpoint =
    std::function<QString(size_t wave, size_t waves, const std::vector<DeviceOutcome>& sofar)>;

// Runs the command through the shell (StartGateCommand) after a wave, with the wave's number as its
// first argument and in $VARNEL_WAVE ($VARNEL_WAVES the number of waves), and
// the run so far as the JSON document of `command` on its standard input. Its
// output goes to stderr. Exit status 0 lets the next wave start; any other, a
// signal, Ctrl-C or taking longer than timeoutSeconds halts the run, and the
// last two end the command with every process it started. $VARNEL_PASSWORD is not passed on;
// $VARNEL_HELD_LIST is heldList (FileLock::held), so that the command may read
// the list that the run holds.
WaveCheckpoint CommandCheckpoint(const QString& gate, const char* command,
                                 const QByteArray& heldList, double timeoutSeconds);

// Asks on the terminal whether the next wave may start; only "y" or "yes"
// lets it. Throws CommandError when there is no terminal to ask on.
WaveCheckpoint TerminalCheckpoint();
