/*
 * Declares the lookups of command texts and defines the program's fixed user-facing strings as
 * inline constants, so every translation unit that includes this header shares one object of each.
 * Several strings hold %1 to %3 placeholders that callers fill with QString::arg in order, and the
 * two file filters are written as a description, a '|', the pattern and a closing '|'.
 */
#pragma once

#include <QString>

// The texts of commands, from which menus and tooltips are taken.
namespace texts {

// The text that bears a command's number, "Menu text\nTooltip".
QString CommandText(int command);
// The part behind the first line break, cut to 79 characters.
QString ToolTip(int command);

inline const QString AppName = QStringLiteral("Varnel Pro");
inline const QString Version = QStringLiteral("Version 1.0.0");
inline const QString MakerSite = QStringLiteral("https://example.com/");
inline const QString MakerSiteCaption = QStringLiteral("example.com");

inline const QString SocketError = QStringLiteral("Socket error!");
inline const QString UnknownFormat = QStringLiteral("Formato non riconosciuto!");
inline const QString HelpFailed = QStringLiteral("Failed to launch help.");
inline const QString FolderTitle = QStringLiteral("Select the folder to upload");
// The .cpe pattern here matches the extension of AddressBookName below.
inline const QString AddressBookFilter = QStringLiteral("Varnel Pro Address Book (*.cpe)|*.cpe|");
inline const QString DeviceListFilter = QStringLiteral("Varnel Pro List (*.vgl)|*.vgl|");
inline const QString AddressBookName = QStringLiteral("Addrbook.cpe");
inline const QString MaximumReached = QStringLiteral("Maximum number of items reached!");
inline const QString InvalidParams = QStringLiteral("Invalid params!");
inline const QString NoItemInList = QStringLiteral("No item in list!");
inline const QString NoItemSelected = QStringLiteral("No item selected!");
inline const QString NotFound = QStringLiteral("Varnel Pro not found!");
inline const QString FtpFailure = QStringLiteral("FTP failure!");
// Two lines joined by \n, naming both ways a system can allow pings: the relay's capability, or
// the ping group range setting.
inline const QString NoPingRights = QStringLiteral(
    "This program may not send pings: every device will show as unreachable.\n"
    "Allow it with setcap cap_net_raw+ep on varnel-ping-relay, or with "
    "net.ipv4.ping_group_range.");
inline const QString PositiveInteger = QStringLiteral("Please enter a positive integer.");
// %1 takes the field's limit, so arg(15) reads "Please enter no more than 15 characters."
inline const QString TooManyCharacters = QStringLiteral("Please enter no more than %1 characters.");
inline const QString UnsavedDeviceList =
    QStringLiteral("The device list has changes that are not saved. Save them first?");
// A save over a list that a run or another edit holds: what holds it.
inline const QString ListInUse =
    QStringLiteral("%1 is in use by %2, so it was not saved. Save again once it is done.");
inline const QString UnsavedAddressBook =
    QStringLiteral("The address book has changes that are not saved. Save them first?");
// The tooltips of a device's status icon, and the end of a run where some failed.
inline const QString StatusUpgraded = QStringLiteral("Upgraded");
// %1 takes the reason the device was not upgraded.
inline const QString StatusFailed = QStringLiteral("Failed: %1");
inline const QString StatusReachable = QStringLiteral("Answers the ping");
inline const QString StatusUnreachable = QStringLiteral("No answer to the ping");
// %1 takes the reason the device was not reached.
inline const QString StatusNotReached = QStringLiteral("Not reached: %1");
inline const QString StatusNotStarted = QStringLiteral("Not started: the run was stopped");
// The legend of the status icons, beside StatusUpgraded and StatusReachable.
inline const QString LegendNone = QStringLiteral("Not tried by the last run, or changed since");
inline const QString LegendFailed =
    QStringLiteral("Failed: point at the device's icon to see why");
inline const QString LegendUnreachable =
    QStringLiteral("No answer to the ping, or not reached");
// %1 is the upgraded count, %2 the total and %3 those not started, so arg(3).arg(10).arg(5) reads
// "3 of 10 devices upgraded, 5 not started and left as they were."
inline const QString RunStopped = QStringLiteral(
    "The run was stopped: %1 of %2 devices upgraded, %3 not started and left as they were. "
    "Point at a device's icon to see how it ended.");
// %1 is the count not upgraded and %2 the total, so arg(2).arg(10) reads "2 of 10 devices were not
// upgraded."
inline const QString DevicesFailed =
    QStringLiteral("%1 of %2 devices were not upgraded. Point at a device's icon to see why.");
// %1 takes the entry that fell outside 0 to 255.
inline const QString PartOutOfRange = QStringLiteral(
    "%1 is not a valid entry. Please specify a value between 0 and 255 for this field.");
// %1 takes the text as entered, which the message shows between quotes.
inline const QString NotAnAddress =
    QStringLiteral("\"%1\" is not an IP address: four numbers from 0 to 255 joined by dots.");
inline const QString Connecting = QStringLiteral("Connecting...");
// The English and Italian halves are joined by \r\n, not by the \n of the other texts.
inline const QString TurnOffAndOn = QStringLiteral(
    "Turn-off and Turn-on the Varnel Pro to activate the new settings.\r\nSpegnere e riaccendere "
    "i Varnel Pro per rendere attive le nuove impostazioni.");

}  // namespace texts
