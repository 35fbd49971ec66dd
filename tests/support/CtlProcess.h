#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// One run of varnelctl (the path the build gives as VARNELCTL), with
// $VARNEL_PASSWORD set to password, in workingDirectory if one is given.
struct Finished {
    int status;  // -1 when it did not end normally
    QByteArray out;
    QByteArray err;
};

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
