#include "SimDevices.h"

#include <QFile>

SimDevices::SimDevices(const QStringList& devices) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start("/usr/bin/python3", QStringList{VARNEL_SOURCE_DIR "/tools/simdevices.py",
                                                    "--root", m_root.path(), "--log", LogPath()} +
                                            devices);
    while (m_process.waitForReadyRead(10000)) {
        if (m_process.readAll().contains("ready")) {
            m_ready = true;
            break;
        }
    }
}

SimDevices::~SimDevices() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString SimDevices::Path(const QString& address, const QString& relative) const {
    return m_root.filePath(address + "/" + relative);
}

QString SimDevices::LogPath() const { return m_root.filePath("commands.log"); }

QByteArrayList SimDevices::Commands(const QString& address) const {
    QFile log(LogPath());
    QByteArrayList commands;
    if (!log.open(QIODevice::ReadOnly)) {
        return commands;
    }
    const QByteArray device = address.toLatin1();
    while (!log.atEnd()) {
        const QByteArrayList words = log.readLine().trimmed().split(' ');
        if (words.size() >= 3 && words[0] == device) {
            commands.append(words[2]);
        }
    }
    return commands;
}
