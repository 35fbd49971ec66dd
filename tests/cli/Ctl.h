#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <vector>

#include "upgrade/DeviceList.h"

// varnelctl as a script runs it, and what it left.
struct Finished {
    int status;  // the exit status; -1 when a signal ended it
    QByteArray out;
    QByteArray err;
};

struct CtlRun {
    QByteArray password = "admin";  // as $VARNEL_PASSWORD; unset when empty
    QString workingDirectory;
    QByteArray input;  // standard input
    QString inputFile;  // or the file standard input reads, such as /dev/zero
};

Finished RunCtl(const QStringList& arguments, const CtlRun& how = {});

inline CtlRun WithPassword(const QByteArray& password) {
    CtlRun how;
    how.password = password;
    return how;
}
inline CtlRun InFolder(const QString& folder) {
    CtlRun how;
    how.workingDirectory = folder;
    return how;
}
inline CtlRun WithInput(const QByteArray& input) {
    CtlRun how;
    how.input = input;
    return how;
}
inline CtlRun WithInputFrom(const QString& file) {
    CtlRun how;
    how.inputFile = file;
    return how;
}

// varnelctl on a terminal of its own (a pseudo-terminal) of the given TERM,
// with $VARNEL_PASSWORD unset. input is typed once the output holds prompt (at
// once when prompt is empty). Answers all the terminal showed.
struct OnTerminal {
    int status;
    QByteArray shown;
};
OnTerminal RunOnTerminal(const QStringList& arguments, const QByteArray& prompt = {},
                         const QByteArray& input = {}, const char* term = "xterm");

// The "devices" array of a run's JSON document, and the result names in it.
QJsonArray Devices(const Finished& run);
QStringList Results(const QJsonArray& devices);

// A device list of the addresses, each with user and password admin.
QString WriteList(const QString& path, const QStringList& addresses);
