/*
 * Gives the command-line commands their shared steps, turning file failures into CommandError and
 * bad row choices into UsageError. It reads files and writes them atomically, and loads a device
 * list with rows numbered from 1. It picks rows from text such as "1-3,7", finds the password, and
 * prints a run's results with an optional CSV report.
 */
#include "CommandSupport.h"

#include <QFile>
#include <cstdio>
#include <set>

#include "FileError.h"
#include "FileIo.h"
#include "Report.h"

QByteArray ReadOrFail(const QString& path) {
    try {
        return ReadWholeFile(path);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}

void WriteOrFail(const QString& path, const QByteArray& data, bool privateFile) {
    try {
        WriteFileAtomically(path, data, privateFile);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}

std::vector<Device> ReadDevices(const QString& path) {
    std::vector<DeviceEntry> rows;
    DeviceListLoad result;
    try {
        result = LoadDeviceList(path, rows);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
    if (result != DeviceListLoad::Loaded) {
        // A file that reads but is not a usable list is named together with the reason
        // DeviceListMessage gives.
        throw CommandError{path + ": " + DeviceListMessage(result)};
    }
    std::vector<Device> devices;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Devices are numbered from 1 in list order; these are the numbers ParseRows accepts.
        devices.push_back({static_cast<int>(i) + 1, rows[i]});
    }
    return devices;
}

// Parses comma-separated rows and ranges against a list of count rows; for example, "2,4-6" with
// count 6 gives {2,4,5,6}, and repeated or overlapping rows merge.
std::set<int> ParseRows(const QByteArray& text, int count) {
    std::set<int> rows;
    for (const QByteArray& part : text.split(',')) {
        const QList<QByteArray> range = part.split('-');
        bool firstOk = false;
        // A lone number has no second part, so lastOk starts true and last equals first.
        bool lastOk = range.size() == 1;
        const int first = range.front().trimmed().toInt(&firstOk);
        const int last = range.size() == 2 ? range.back().trimmed().toInt(&lastOk) : first;
        // This refuses a part that is empty or not a number, has two dashes ("1-2-3"), starts with
        // a dash ("-2"), is reversed ("5-3"), or lies outside 1..count.
        if (!firstOk || !lastOk || range.size() > 2 || first < 1 || last < first || last > count) {
            throw UsageError{"no rows " + QString::fromLocal8Bit(part) + " in a list of " +
                             QString::number(count)};
        }
        for (int row = first; row <= last; ++row) {
            rows.insert(row);
        }
    }
    return rows;
}

std::vector<Device> SelectRows(const std::vector<Device>& devices, const std::string& only) {
    if (only.empty()) {
        return devices;
    }
    std::vector<Device> selected;
    for (int row : ParseRows(QByteArray::fromStdString(only), static_cast<int>(devices.size()))) {
        // The set yields rows in ascending order, so the devices keep list order whatever order
        // was asked for.
        selected.push_back(devices[row - 1]);
    }
    return selected;
}

QByteArray Password(const std::string& passwordFile) {
    if (!passwordFile.empty()) {
        try {
            const QByteArray content = ReadWholeFile(PathArgument(passwordFile));
            // Only the first line counts, with carriage returns removed, so a trailing newline or
            // CRLF is harmless; an empty file gives an empty password.
            return content.split('\n').front().replace("\r", "");
        } catch (const FileError& e) {
            throw CommandError{e.Report()};
        }
    }
    // Without a password file, the VARNEL_PASSWORD environment variable is used; when it is unset,
    // the password is empty.
    return qgetenv("VARNEL_PASSWORD");
}

int Finish(const char* command, const std::vector<DeviceOutcome>& results,
           const OutputOptions& output) {
    const RunResults run{command, results};
    PrintResults(run, output.json);
    // The status is decided before the report is written, so a failed report can only turn it into
    // 1.
    const int status = AllSucceeded(results) ? 0 : 1;
    // When the report path is empty, no CSV report is written.
    if (const QString report = PathArgument(output.report); !report.isEmpty()) {
        try {
            WriteFileAtomically(report, CsvReport(run));
        } catch (const FileError& e) {
            // The devices have been worked on: not a usage error.
            std::fprintf(stderr, "varnelctl: %s\n", e.Report().toLocal8Bit().constData());
            return 1;
        }
    }
    return status;
}
