#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "app/ProgressReport.h"
#include "transfer/FirmwarePlan.h"
#include "transfer/RemoteListing.h"
#include "transfer/TransferResult.h"

class FtpSession;

// What an upload will do to one device, worked out over a logged-in session
// with the device left as it is (directory changes, listings, and content
// comparisons only). The upload, its dry run, the check for a device that
// holds the files already and the check afterwards all read this one plan.
struct DevicePlan {
    // What clearing /RFA/Doc/ and /RFA/Images/ deletes, in the device's spelling.
    std::vector<RemoteFile> toDelete;
    // The entries of their listings that are no name of the folder, passed over.
    std::vector<QByteArray> skipped;
    // What goes, each file's remote directory in the device's spelling.
    std::vector<SentFile> toSend;
    // With checkCurrent: the device holds every file with the same content,
    // and the clearing would delete none but those; toDelete and toSend are
    // then empty, since nothing needs doing.
    bool current = false;
    // With checkCurrent: how contents were compared (ContentCheck::Method),
    // empty when no file was compared.
    QByteArray comparedBy;
    // Why the upload cannot work: a folder that will receive files, or one to
    // clear, is missing (FolderMissing, naming it), or a listing is too long.
    // Nothing may be deleted or sent then.
    TransferFailure failure;
};

// Checks that /RFA/, every folder the files go to and every folder to clear
// exist on the device, before anything changes. A folder's name matches in
// any letter case when the device has exactly one folder of that name in any
// case (an exact match wins); the device's spelling is used.
DevicePlan PlanDeviceFirmware(FtpSession& ftp, const FirmwarePlan& plan, bool checkCurrent);

// The address book as /RFA/Addrbook.cpe; checks that /RFA/ exists.
DevicePlan PlanDeviceAddressBook(FtpSession& ftp, const QString& addressBook, bool checkCurrent);

// Carries out a plan whose failure is empty: deletes, then sends every file in
// order, stepping the step bar per file. A refused deletion is passed over; a
// file that cannot go fails the device but not the files after it. Both are
// told to hooks.refused.
TransferResult CarryOut(FtpSession& ftp, const DevicePlan& plan, ProgressReport& progress,
                        const TransferHooks& hooks);
