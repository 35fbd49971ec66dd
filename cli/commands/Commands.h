#pragma once

#include "common/CommandLine.h"

// The sub-commands, each in its own unit with its options and help text.
Command AddCheckCommand(CLI::App& app);
Command AddUpgradeCommand(CLI::App& app);
Command AddDownloadCommand(CLI::App& app);
Command AddBackupCommand(CLI::App& app);
Command AddDevicesCommand(CLI::App& app);
Command AddAddressBookCommand(CLI::App& app);
