#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "Outcome.h"

// The version of the machine-readable outputs (the "version" key of every JSON
// document). It changes only when their shape changes: keys may be added, none
// renamed or removed without a new version.
constexpr int kOutputVersion = 1;

// Where the results of a run go besides the table on stdout.
struct OutputOptions {
    bool json = false;         // a JSON document on stdout in place of the table
    std::string report;        // a CSV report file, "-" for stdout; empty for none
    bool stdoutTaken = false;  // stdout carries the command's file: no table there
};

// What a run produced, as every output shows it.
struct RunResults {
    const char* command;
    std::vector<DeviceOutcome> devices;
};

// The results as a table on stdout, or as the JSON document with json.
void PrintResults(const RunResults& run, bool json);

// The JSON document of a run.
QByteArray RunJson(const RunResults& run);

// A row per device: row, address, result, reason, detail, attempts, seconds,
// bytes_sent, after a heading line.
QByteArray CsvReport(const RunResults& run);

// The devices of a list as a JSON document, without their passwords.
QByteArray DeviceListJson(const std::vector<Device>& devices);
