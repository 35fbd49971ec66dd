#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// One device of a device list. Texts are the user's bytes, unconverted; the
// password is plain here and scrambled only in the file.
struct DeviceEntry {
    QByteArray ipAddress;
    QByteArray userId;
    QByteArray password;

    bool operator==(const DeviceEntry&) const = default;
};

enum class DeviceListLoad { Loaded, DifferentVersion, NotRecognized };

// The message for a refused signature; empty for Loaded.
QString DeviceListMessage(DeviceListLoad result);

// Encodes a whole device list file.
QByteArray EncodeDeviceList(const std::vector<DeviceEntry>& rows);

// Appends the rows of a device list file's bytes. Throws FileError(EndOfFile)
// naming fileName when the data ends inside an item; the rows completed before
// stay appended.
DeviceListLoad DecodeDeviceList(const QByteArray& data, std::vector<DeviceEntry>& rows,
                                const QString& fileName);

// Empty when a device list whose signature DecodeDeviceList accepts is whole:
// a row count from 0 up, exactly that many rows, and nothing after the last.
// Otherwise what is wrong. The windows read such a file leniently; the command
// line refuses it, since a run over part of a list looks like a whole one.
QString DeviceListDamage(const QByteArray& data);

// File forms of the two above; failures surface as FileError. Saving replaces
// an earlier file only once the new one is complete; the passwords in it are
// only scrambled, so a new file is readable by its owner only.
DeviceListLoad LoadDeviceList(const QString& path, std::vector<DeviceEntry>& rows);
void SaveDeviceList(const QString& path, const std::vector<DeviceEntry>& rows);
