/*
 * Builds the two checkpoints a rollout calls between waves, each a closure that returns an empty
 * string to go on or the reason to halt. CommandCheckpoint starts a gate command per wave, feeds
 * it the run so far as JSON, and polls it every 100 ms for an interrupt or its deadline.
 * TerminalCheckpoint asks on the user's terminal, which stays open while any copy of its closure
 * lives.
 */
#include "run/WaveCheckpoint.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "common/CommandLine.h"
#include "common/Console.h"
#include "output/Report.h"
#include "run/GateCommand.h"
#include "run/Interrupt.h"

namespace {

// "1 upgraded, 0 failed" over the devices that have ended.
QString Tally(const std::vector<DeviceOutcome>& sofar) {
    int upgraded = 0;
    int failed = 0;
    for (const DeviceOutcome& result : sofar) {
        // WouldUpgrade counts as upgraded too; NotReached and other successful outcomes count in
        // neither number.
        if (result.outcome == Outcome::Done || result.outcome == Outcome::WouldUpgrade) {
            ++upgraded;
        } else if (!Succeeded(result.outcome) && result.outcome != Outcome::NotReached) {
            ++failed;
        }
    }
    return QStringLiteral("%1 upgraded, %2 failed").arg(upgraded).arg(failed);
}

// Reads one line from the terminal; empty at its end or on a signal.
QByteArray ReadLine(int terminal) {
    QByteArray line;
    // One byte per read, so nothing after the newline is taken from the terminal; a read of 0 or
    // -1 ends the line.
    for (char c; ::read(terminal, &c, 1) == 1 && c != '\n';) {
        line += c;
    }
    // Trimmed and lowered, so " Yes\r" matches "yes".
    return line.trimmed().toLower();
}

}  // namespace

WaveCheckpoint CommandCheckpoint(const QString& gate, const char* command,
                                 const QByteArray& heldList, double timeoutSeconds) {
    // The closure copies gate, heldList and the timeout; command is copied as a pointer, so its
    // text must stay valid while the closure lives.
    return [gate, command, heldList, timeoutSeconds](size_t wave, size_t waves,
                                                     const std::vector<DeviceOutcome>& sofar) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("VARNEL_PASSWORD");
        environment.insert("VARNEL_WAVE", QString::number(wave));
        environment.insert("VARNEL_WAVES", QString::number(waves));
        environment.insert("VARNEL_HELD_LIST", QString::fromLatin1(heldList));
        process.setProcessEnvironment(environment);
        // stdout carries the run's results: the gate speaks on stderr.
        StartGateCommand(process, gate, wave);
        if (!process.waitForStarted()) {
            return QStringLiteral("the wave gate could not be started");
        }
        // Closing the write channel gives the gate end of file on its stdin, so a gate that reads
        // all its input can finish.
        process.write(RunJson({command, sofar}));
        process.closeWriteChannel();
        // E.g. timeoutSeconds 2.5 gives a 2500 ms deadline, checked between waits of 100 ms, so a
        // gate may overrun by up to one wait.
        const QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000));
        while (!process.waitForFinished(100)) {
            if (Interrupted()) {
                StopGateCommand(process);
                return QStringLiteral("the wave gate after wave %1 was interrupted").arg(wave);
            }
            if (deadline.hasExpired()) {
                StopGateCommand(process);
                return QStringLiteral("the wave gate after wave %1 took longer than %2 s")
                    .arg(wave)
                    .arg(timeoutSeconds);
            }
        }
        // The exit code is meaningful only after a normal exit, so a crash is reported first.
        if (process.exitStatus() != QProcess::NormalExit) {
            return QStringLiteral("the wave gate after wave %1 ended by a signal").arg(wave);
        }
        if (process.exitCode() != 0) {
            return QStringLiteral("the wave gate after wave %1 exited %2")
                .arg(wave)
                .arg(process.exitCode());
        }
        return QString();
    };
}

WaveCheckpoint TerminalCheckpoint() {
    const UserTerminal terminal = OpenUserTerminal();
    if (terminal.in < 0) {
        throw CommandError{"--wave-gate - asks on the terminal, and there is none"};
    }
    // The terminal is shared, so every copy of the std::function uses one opened terminal, and the
    // deleter closes it once when the last copy goes.
    const auto held =
        std::shared_ptr<UserTerminal>(new UserTerminal(terminal), [](UserTerminal* opened) {
            CloseUserTerminal(*opened);
            delete opened;
        });
    return [held](size_t wave, size_t waves, const std::vector<DeviceOutcome>& sofar) {
        const QByteArray question = QStringLiteral("Wave %1 done: %2. Start wave %3 of %4? [y/N] ")
                                        .arg(wave)
                                        .arg(Tally(sofar))
                                        .arg(wave + 1)
                                        .arg(waves)
                                        .toLocal8Bit();
        if (::write(held->out, question.constData(), static_cast<size_t>(question.size())) < 0) {
            return QStringLiteral("the question after wave %1 could not be asked").arg(wave);
        }
        const QByteArray answer = ReadLine(held->in);
        if (answer == "y" || answer == "yes") {
            return QString();
        }
        // Anything else refuses the next wave, including the empty answer that end of file or a
        // signal gives.
        return QStringLiteral("wave %1 of %2 was not approved").arg(wave + 1).arg(waves);
    };
}
