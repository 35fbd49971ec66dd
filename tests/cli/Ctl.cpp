/*
 * Helpers that run the varnelctl binary for command-line tests, either through QProcess pipes or
 * on a pseudo-terminal made by forkpty, and that read its JSON output. RunCtl gives the child a
 * chosen VARNEL_PASSWORD, working directory and standard input, then waits up to two minutes.
 * RunOnTerminal writes its input once a prompt shows and collects what the terminal displays for
 * at most thirty seconds. Devices and Results pull apart the devices array, and WriteList saves a
 * device list for tests that need one on disk.
 */
#include "Ctl.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <chrono>

Finished RunCtl(const QStringList& arguments, const CtlRun& how) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The inherited value is removed first, so an empty password leaves the variable unset rather
    // than set to an empty string.
    environment.remove("VARNEL_PASSWORD");
    if (!how.password.isEmpty()) {
        environment.insert("VARNEL_PASSWORD", QString::fromLocal8Bit(how.password));
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(how.workingDirectory);
    if (!how.inputFile.isEmpty()) {
        process.setStandardInputFile(how.inputFile);
    }
    process.start(VARNELCTL, arguments);
    // Standard input comes either from the file or from the given bytes. Closing the write channel
    // sends end of file; without it, a child that reads to the end would block until the timeout.
    if (how.inputFile.isEmpty()) {
        process.write(how.input);
        process.closeWriteChannel();
    }
    process.waitForFinished(120000);
    // A child that crashed or was killed by a signal reports -1, because its exit code carries no
    // meaning then.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

OnTerminal RunOnTerminal(const QStringList& arguments, const QByteArray& prompt,
                         const QByteArray& input, const char* term) {
    std::vector<QByteArray> words{VARNELCTL};
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    // argv points into the buffers held by words, so words must outlive execv. data() on each
    // non-const QByteArray gives the writable char* that execv expects.
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    // forkpty makes the pseudo-terminal the child's standard streams. Exit code 127 marks an exec
    // that failed.
    if (child == 0) {
        unsetenv("VARNEL_PASSWORD");
        setenv("TERM", term, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    OnTerminal result{-1, {}};
    // typed starts true when there is nothing to send, so the loop only reads. Otherwise the input
    // is written once the prompt is in what has been read so far. A short write leaves typed
    // false, and the next pass tries again.
    bool typed = prompt.isEmpty() && input.isEmpty();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (!typed && (prompt.isEmpty() || result.shown.contains(prompt))) {
            typed = write(terminal, input.constData(), input.size()) == input.size();
        }
        pollfd ready{terminal, POLLIN, 0};
        // The 100 ms poll timeout keeps the loop checking the deadline and the prompt while the
        // child prints nothing.
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        // A read error ends the collection just as end of file does.
        if (got <= 0) {
            break;  // the child closed the terminal
        }
        result.shown.append(buffer, got);
    }
    close(terminal);
    int status = 0;
    // status stays -1 unless waitpid reaps this child and it exited normally. Exits caused by
    // signals are not reported.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

QJsonArray Devices(const Finished& run) {
    return QJsonDocument::fromJson(run.out).object()["devices"].toArray();
}

QStringList Results(const QJsonArray& devices) {
    QStringList results;
    for (const auto& device : devices) {
        results << device.toObject()["result"].toString();
    }
    return results;
}

QString WriteList(const QString& path, const QStringList& addresses) {
    std::vector<DeviceEntry> rows;
    for (const QString& address : addresses) {
        rows.push_back({address.toLatin1(), "admin", "admin"});
    }
    SaveDeviceList(path, rows);
    return path;
}
