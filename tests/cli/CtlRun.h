#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// varnelctl runs for tests: the status, stdout and stderr of one run.
struct Finished {
    int status;
    QByteArray out;
    QByteArray err;
};

// Runs varnelctl to its end, with $VARNEL_PASSWORD set to `password`.
inline Finished RunCtl(const QStringList& arguments, const QByteArray& password = "admin",
                       const QString& workingDirectory = {}) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNEL_PASSWORD", QString::fromLocal8Bit(password));
    process.setProcessEnvironment(environment);
    process.start(VARNELCTL, arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The devices of a run's JSON document.
inline QJsonArray Devices(const Finished& run) {
    return QJsonDocument::fromJson(run.out).object()["devices"].toArray();
}

inline QStringList Field(const QJsonArray& devices, const char* key) {
    QStringList values;
    for (const auto& device : devices) {
        values << device.toObject()[key].toVariant().toString();
    }
    return values;
}

inline QStringList Results(const QJsonArray& devices) { return Field(devices, "result"); }
