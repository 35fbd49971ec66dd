#include "run/GateCommand.h"

#include <unistd.h>

void StartGateCommand(QProcess& process, const QString& gate, size_t wave) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] { ::dup2(STDERR_FILENO, STDOUT_FILENO); });
    process.start("/bin/sh", {"-c", gate, "varnelctl-wave-gate", QString::number(wave)});
}
