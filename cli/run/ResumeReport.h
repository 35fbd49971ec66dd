#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "run/DeviceRun.h"

// One device of an earlier run, as its report or its journal gives it.
struct ReportedDevice {
    int row = 0;
    QByteArray address;
    QByteArray result;
};

// The upgrade that is to resume an earlier one.
struct ResumingRun {
    QString kind;            // "firmware" or "addressbook"
    QString list;            // the list's name as the journal gives it
    QString digest;          // what it sends, as the journal gives it (SourceDigest)
    QByteArray listId = {};  // the list's FileIdentity; empty for standard input
};

// What an earlier upgrade run left: its report (the CSV of --report or the
// JSON document of --json), which names every device it worked on, or its
// journal (--journal), where a device without a line never ended.
struct RunRecord {
    bool journal = false;
    std::vector<ReportedDevice> devices;  // for a journal, each row's last line of the list
};

// Reads the report or the journal of an upgrade run of the same kind. Of a
// journal it takes the lines of this list that sent the same digest, the list
// known by its file, not by how its path is spelled: a line is of this list
// when its list_id is this list's FileIdentity, or the path it names (all an
// older journal gives) leads to the same file, or names it in the same words; lines of
// this list that all sent another are of another upgrade. Throws CommandError
// for a file that cannot be read, is neither, is of another command, kind or
// upgrade, or of an unknown version.
RunRecord ReadRunRecord(const QString& path, const ResumingRun& run);

// The devices to work on again: those whose result was neither done nor
// current, and for a journal those without a line, taken from `devices` by
// row. Throws CommandError naming every reported device, whatever its
// result, whose row is gone or holds another address now.
std::vector<Device> ResumeDevices(const std::vector<Device>& devices, const RunRecord& record);
