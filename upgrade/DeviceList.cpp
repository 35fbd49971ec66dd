/*
 * Turns a list of devices into the bytes of a device list file and back. The file is a signature
 * string, a 32-bit row count, then for each row the address, user id and scrambled password as
 * counted strings. Loading and saving only wrap decoding and encoding around a whole-file read and
 * an atomic write.
 */
#include "upgrade/DeviceList.h"

#include "app/FileError.h"
#include "app/FileIo.h"
#include "upgrade/CountedString.h"
#include "upgrade/PasswordScrambler.h"

namespace {
const QByteArray kSignature = "VGL101002";
}  // namespace

// Loaded has no message; the empty string after the switch is what callers get for it.
QString DeviceListMessage(DeviceListLoad result) {
    switch (result) {
        case DeviceListLoad::DifferentVersion:
            return QStringLiteral("Different VGL file version, can't read the file!");
        case DeviceListLoad::NotRecognized:
            return QStringLiteral("VGL Format not recognized!");
        case DeviceListLoad::Loaded:
            break;
    }
    return {};
}

QByteArray EncodeDeviceList(const std::vector<DeviceEntry>& rows) {
    QByteArray out;
    AppendCountedString(out, kSignature);
    AppendInt32(out, static_cast<int32_t>(rows.size()));
    for (const DeviceEntry& row : rows) {
        AppendCountedString(out, row.ipAddress);
        AppendCountedString(out, row.userId);
        // Only the password is scrambled; the address and user id are written as the user's bytes.
        AppendCountedString(out, ScramblePassword(row.password));
    }
    return out;
}

DeviceListLoad DecodeDeviceList(const QByteArray& data, std::vector<DeviceEntry>& rows,
                                const QString& fileName) {
    CountedReader reader(data);
    const auto endOfFile = [&] { return FileError(FileError::Kind::EndOfFile, fileName); };

    QByteArray signature;
    if (!reader.ReadString(signature)) {
        throw endOfFile();
    }
    // A signature that begins with "VGL" but differs is taken as another version of the format;
    // anything else is not a device list. Nothing is added to rows in either case.
    if (signature != kSignature) {
        return signature.startsWith("VGL") ? DeviceListLoad::DifferentVersion
                                           : DeviceListLoad::NotRecognized;
    }
    int32_t count = 0;
    if (!reader.ReadInt32(count)) {
        throw endOfFile();
    }
    // A count of 0 or below adds no rows, and bytes after the last row are not looked at here.
    for (int32_t i = 0; i < count; ++i) {
        DeviceEntry row;
        QByteArray stored;
        if (!reader.ReadString(row.ipAddress) || !reader.ReadString(row.userId) ||
            !reader.ReadString(stored)) {
            throw endOfFile();
        }
        row.password = UnscramblePassword(stored);
        // Each row is appended as soon as it is whole, so a throw on a later row leaves the
        // earlier ones in rows.
        rows.push_back(std::move(row));
    }
    return DeviceListLoad::Loaded;
}

DeviceListLoad LoadDeviceList(const QString& path, std::vector<DeviceEntry>& rows) {
    return DecodeDeviceList(ReadWholeFile(path), rows, path);
}

void SaveDeviceList(const QString& path, const std::vector<DeviceEntry>& rows) {
    WriteFileAtomically(path, EncodeDeviceList(rows), FileMode::PrivateIfNew);
}
