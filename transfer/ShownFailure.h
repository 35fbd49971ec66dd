#pragma once

#include <QString>

#include "transfer/TransferFailure.h"

// Why a device failed, as the windows tell it: "login-refused",
// "folder-missing /RFA/Images/", "put-refused /RFA/main.bin (reply 553)".
// Control characters a device sent show as "?".
QString ShownFailure(const TransferFailure& failure);
