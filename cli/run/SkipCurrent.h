#pragma once

#include <QString>
#include <optional>

#include "run/DeviceRun.h"

// An upload that leaves alone a device which holds what would be sent already
// (as UpgradePreview finds it): nullopt for such a device, otherwise the
// upload's result. A firmware folder goes over the connection the check used;
// an address book over a connection of its own, as UploadAddressBook makes it.
std::optional<TransferResult> UploadUnlessCurrent(const QString& source, bool addressBook,
                                                  const DeviceEntry& device, Attempt& attempt,
                                                  const TransferHooks& hooks);
