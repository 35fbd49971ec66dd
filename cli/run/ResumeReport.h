#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "run/DeviceRun.h"

// One device of an earlier run, as its report gives it.
struct ReportedDevice {
    int row = 0;
    QByteArray address;
    QByteArray result;
};

// The devices of a report that an upgrade run wrote: the CSV of --report or
// the JSON document of --json. Throws CommandError for a file that cannot be
// read or is neither.
std::vector<ReportedDevice> ReadRunReport(const QString& path);

// The devices to work on again: those of the report whose result was neither
// done nor current, taken from `devices` by row. Throws CommandError naming
// every such device whose row is gone or holds another address now.
std::vector<Device> ResumeDevices(const std::vector<Device>& devices,
                                  const std::vector<ReportedDevice>& report);
