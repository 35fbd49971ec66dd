#pragma once

#include <QString>

#include "app/ProgressReport.h"
#include "transfer/TransferResult.h"
#include "upgrade/DeviceList.h"

// Remote place of a device's address book.
inline constexpr char kRemoteFolder[] = "/RFA/";
inline constexpr char kRemoteAddressBook[] = "Addrbook.cpe";

// Probes the device, then puts the file as /RFA/Addrbook.cpe. Reports through
// line 1, the step bar and Refresh. A device that SessionRefusal refuses fails
// (TransferFtpFailed) before anything, the probe included, is sent.
TransferResult UploadAddressBook(const QString& sourcePath, const DeviceEntry& device,
                                 ProgressReport& progress, const TransferHooks& hooks = {});

// What a download keeps.
enum class Keep {
    Anything,  // whatever the device holds, as the download window does
    // Only a file that AddressBookRefusal passes (otherwise NotAnAddressBook);
    // more than its 13,770 bytes fails as TooLarge as soon as they come.
    WholeAddressBook,
};

// Gets /RFA/Addrbook.cpe into localPath (replaced only when the whole file has
// arrived, and kept) after resetting and captioning the progress window. Does
// not probe and does not hide the window: the caller reports a failure while
// it shows. A failure's reason goes into *failure where one is given.
bool DownloadAddressBook(ProgressReport& progress, const DeviceEntry& device,
                         const QString& localPath, TransferFailure* failure = nullptr,
                         Keep keep = Keep::Anything);
