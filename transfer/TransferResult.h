#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "transfer/Probe.h"
#include "transfer/TransferFailure.h"

// The outcome of an upload to one device.
enum TransferResult { TransferDone = 0, TransferFtpFailed = 1, TransferNoAnswer = 2 };

// One file an upload sent, for callers that check or count what went.
struct SentFile {
    QString localPath;
    QByteArray remoteDirectory;
    QByteArray remoteName;
    qint64 size = 0;
};

// What a per-device transfer uses besides its arguments. The defaults are the
// real probe and no record.
struct TransferHooks {
    Prober probe = PingHost;
    std::vector<SentFile>* sent = nullptr;
    // Grows by every byte sent to the device: whole files, and the part of a
    // file whose upload was cut or stopped.
    qint64* bytesSent = nullptr;
    // Filled with the first reason the transfer fails for.
    TransferFailure* failure = nullptr;
    // Every deletion and every file the device refused, in order: the
    // upload goes on past them, so the first failure alone does not tell
    // what the device now holds.
    std::vector<TransferFailure>* refused = nullptr;

    // For the transfers: clear the record at the start, then note failures.
    void Begin() const {
        if (failure) {
            *failure = {};
        }
        if (refused) {
            refused->clear();
        }
    }
    void Note(const TransferFailure& reason) const {
        if (failure && !*failure) {
            *failure = reason;
        }
    }
    void Refused(const TransferFailure& reason) const {
        if (refused) {
            refused->push_back(reason);
        }
    }
    void CountSent(qint64 bytes) const {
        if (bytesSent) {
            *bytesSent += bytes;
        }
    }
};
