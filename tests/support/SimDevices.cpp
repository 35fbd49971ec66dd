/*
 * Starts the Python device simulator over a temporary root, waits for it to report ready, and
 * reads back the command log it writes there. Received parses the whole log on every call, and
 * Commands and Arguments filter its result, so each query sees what was logged up to that moment.
 */
#include "support/SimDevices.h"

#include <QFile>

SimDevices::SimDevices(const QStringList& devices) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start("/usr/bin/python3", QStringList{VARNEL_SOURCE_DIR "/tools/simdevices.py",
                                                    "--root", m_root.path(), "--log", LogPath()} +
                                            devices);
    // Each wait allows 10 seconds of silence. Output without "ready" keeps it waiting, while
    // silence or an ended process leaves m_ready false.
    while (m_process.waitForReadyRead(10000)) {
        if (m_process.readAll().contains("ready")) {
            m_ready = true;
            break;
        }
    }
}

SimDevices::~SimDevices() {
    // Waits up to 5 seconds so that the process has ended before the temporary root is removed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString SimDevices::Path(const QString& address, const QString& relative) const {
    return m_root.filePath(address + "/" + relative);
}

QString SimDevices::LogPath() const { return m_root.filePath("commands.log"); }

std::vector<std::pair<QByteArray, QByteArray>> SimDevices::Received(const QString& address) const {
    QFile log(LogPath());
    std::vector<std::pair<QByteArray, QByteArray>> received;
    if (!log.open(QIODevice::ReadOnly)) {
        return received;
    }
    const QByteArray device = address.toLatin1();
    while (!log.atEnd()) {
        // ADDRESS SESSION COMMAND [ARGUMENT]; the argument may hold blanks.
        QByteArray line = log.readLine();
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        const QByteArrayList words = line.split(' ');
        if (words.size() >= 3 && words[0] == device) {
            received.emplace_back(words[2], words.mid(3).join(' '));
        }
    }
    return received;
}

QByteArrayList SimDevices::Commands(const QString& address) const {
    QByteArrayList commands;
    for (const auto& [command, argument] : Received(address)) {
        commands.append(command);
    }
    return commands;
}

QByteArrayList SimDevices::Arguments(const QString& address, const QByteArray& command) const {
    QByteArrayList arguments;
    for (const auto& [received, argument] : Received(address)) {
        if (received == command) {
            arguments.append(argument);
        }
    }
    return arguments;
}
