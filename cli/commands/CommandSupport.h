#pragma once

#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

#include "common/CommandFiles.h"
#include "common/CommandLine.h"
#include "output/Report.h"
#include "run/DeviceRun.h"

// Every row of a device list ("-" for standard input), numbered from 1.
// Throws CommandError, also for a damaged list (DeviceListDamage).
std::vector<Device> ReadDevices(const QString& path);
// ReadDevices for a command that reaches the devices: also refuses a list with
// a row that UnsafeDevice refuses, or with one address on two rows (two
// sessions at once against one device), naming the rows.
std::vector<Device> ReadRunDevices(const QString& path);
// Why a device cannot be reached as it stands, in words, or empty: an address
// that is not dotted IPv4 without leading zeros, or a user or password with a
// control character (which FTP would take for the end of its command).
QString UnsafeDevice(const DeviceEntry& entry);
// Why a user or password (field names which) cannot be sent, or empty.
QString UnsafeLoginText(const QByteArray& text, const char* field);
// What ReadRunDevices refuses in rows: one text per row, empty when none.
// Addresses are compared by value.
QStringList UnsafeRows(const std::vector<Device>& devices);
// The rows named by "1,3,5" or "2-4"; all rows for an empty text. Throws UsageError.
std::vector<Device> SelectRows(const std::vector<Device>& devices, const std::string& only);
// A password from a file (its first line) or, without one, $VARNEL_PASSWORD;
// empty without either. Its bytes are taken as a list takes a text (EnteredBytes).
QByteArray Password(const std::string& passwordFile);
// Row numbers from 1 to count, as "1,3,5" or "2-4". Throws UsageError.
std::set<int> ParseRows(const QByteArray& text, int count);
// What a command that reaches devices checks before it contacts any: that
// stdout has one taker, that the report can be written, and that the process
// may send pings at all where the run pings. Throws UsageError or CommandError.
void CheckBeforeRun(const OutputOptions& output, const RunOptions& run);

// Prints the results (--json), writes --report, answers the exit status. A
// report that cannot be written then is an error of the run, status 1. After
// an emergency stop, also says why on stderr.
int Finish(const RunResults& run, const OutputOptions& output);

// The windows add no rows to a list of more devices; varnelctl edits any.
constexpr int kMaxDevices = 254;
