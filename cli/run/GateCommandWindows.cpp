#include "run/GateCommand.h"

#include <windows.h>

void StartGateCommand(QProcess& process, const QString& gate, size_t) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->hStdOutput = arguments->startupInfo->hStdError;
    });
    // cmd.exe reads its command line as it stands, not as C programs split it.
    process.setProgram("cmd.exe");
    process.setNativeArguments("/d /s /c \"" + gate + '"');
    process.start();
}

void StopGateCommand(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished();
    }
}
