#include "run/GateCommand.h"

#include <signal.h>
#include <unistd.h>

void StartGateCommand(QProcess& process, const QString& gate, size_t wave) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);  // so that a stop reaches what the shell started too
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    });
    process.start("/bin/sh", {"-c", gate, "varnelctl-wave-gate", QString::number(wave)});
}

void StopGateCommand(QProcess& process) {
    const pid_t group = static_cast<pid_t>(process.processId());
    if (group <= 0) {
        return;
    }
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(2000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished();
    }
    ::kill(-group, SIGKILL);  // what the shell left behind once it ended
}
