#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>
#include <vector>

// Simulated devices from tools/simdevices.py, alive as long as this object.
// Each entry is ADDRESS[,option...] as the tool takes it.
class SimDevices {
public:
    explicit SimDevices(const QStringList& devices);
    ~SimDevices();
    SimDevices(const SimDevices&) = delete;
    SimDevices& operator=(const SimDevices&) = delete;

    bool ready() const { return m_ready; }
    // A path inside a device's FTP tree, such as "RFA/Addrbook.cpe".
    QString Path(const QString& address, const QString& relative) const;
    // The commands a device received so far, in order, without their arguments.
    QByteArrayList Commands(const QString& address) const;
    // The arguments of the commands of that name a device received, in order.
    QByteArrayList Arguments(const QString& address, const QByteArray& command) const;

private:
    QString LogPath() const;
    // Each command a device received, with its argument.
    std::vector<std::pair<QByteArray, QByteArray>> Received(const QString& address) const;

    QTemporaryDir m_root;
    QProcess m_process;
    bool m_ready = false;
};
