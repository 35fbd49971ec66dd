#pragma once

#include <QString>
#include <set>
#include <string>
#include <vector>

#include "common/CommandFiles.h"
#include "common/CommandLine.h"
#include "output/Report.h"
#include "run/DeviceRun.h"

// Every row of a device list ("-" for standard input), numbered from 1.
// Throws CommandError.
std::vector<Device> ReadDevices(const QString& path);
// The rows named by "1,3,5" or "2-4"; all rows for an empty text. Throws UsageError.
std::vector<Device> SelectRows(const std::vector<Device>& devices, const std::string& only);
// A password from a file (its first line) or, without one, $VARNEL_PASSWORD;
// empty without either.
QByteArray Password(const std::string& passwordFile);
// Row numbers from 1 to count, as "1,3,5" or "2-4". Throws UsageError.
std::set<int> ParseRows(const QByteArray& text, int count);
// What a command that reaches devices checks before it contacts any: that
// stdout has one taker, that the report can be written, and that the process
// may send pings at all. Throws UsageError or CommandError.
void CheckBeforeRun(const OutputOptions& output);

// Prints the results (--json), writes --report, answers the exit status. A
// report that cannot be written then is an error of the run, status 1. After
// an emergency stop, also says why on stderr.
int Finish(const RunResults& run, const OutputOptions& output);

// The windows add no rows to a list of more devices; varnelctl edits any.
constexpr int kMaxDevices = 254;
