/*
 * Maps icon numbers and command numbers to Qt resource paths whose file extension the build
 * chooses through VARNEL_ICON_SUFFIX. Path and AtPosition both read one ordered array of nine
 * icons, so callers can walk the icons by position and then look up each path; CommandPath uses a
 * separate map that only commands fill.
 */
#include "resources/IconSet.h"

#include <array>
#include <map>
#include <utility>

#include "resources/ResourceIds.h"

namespace icons {
namespace {

// The pictures are SVG, or PNG made from the SVG where Qt reads no SVG
// (VARNEL_ICON_SUFFIX, set by the build).
const std::array<std::pair<int, const char*>, 9> kIcons{{
    {ids::IconApplication, ":/icons/app." VARNEL_ICON_SUFFIX},
    {ids::IconAddressBookFile, ":/icons/addressbook." VARNEL_ICON_SUFFIX},
    {ids::IconDevice, ":/icons/device." VARNEL_ICON_SUFFIX},
    {ids::IconDeviceListFile, ":/icons/devicelist." VARNEL_ICON_SUFFIX},
    {ids::IconUpgraded, ":/icons/upgraded." VARNEL_ICON_SUFFIX},
    {ids::IconFailed, ":/icons/failed." VARNEL_ICON_SUFFIX},
    {ids::IconPennant, ":/icons/pennant." VARNEL_ICON_SUFFIX},
    {ids::IconUnreachable, ":/icons/unreachable." VARNEL_ICON_SUFFIX},
    {ids::IconReachable, ":/icons/reachable." VARNEL_ICON_SUFFIX},
}};

}  // namespace

// Linear search over the nine entries; an icon number that is not in the array gives an empty
// QString.
QString Path(int icon) {
    for (const auto& [number, path] : kIcons) {
        if (number == icon) {
            return path;
        }
    }
    return {};
}

// Positions 0 through 8 give the icon numbers in array order, so 2 gives ids::IconDevice; any
// other position, negative ones included, gives -1.
int AtPosition(int position) {
    return position >= 0 && position < static_cast<int>(kIcons.size()) ? kIcons[position].first
                                                                       : -1;
}

QString CommandPath(int command) {
    // Built once, on the first call; CmdCheckConnections shares the reachable picture with
    // IconReachable, and a command with no entry here, such as CmdExit, yields an empty QString.
    static const std::map<int, QString> pictures{
        {ids::CmdNew, ":/icons/new." VARNEL_ICON_SUFFIX},
        {ids::CmdOpen, ":/icons/open." VARNEL_ICON_SUFFIX},
        {ids::CmdSave, ":/icons/save." VARNEL_ICON_SUFFIX},
        {ids::CmdAdd, ":/icons/add." VARNEL_ICON_SUFFIX},
        {ids::CmdModify, ":/icons/modify." VARNEL_ICON_SUFFIX},
        {ids::CmdDelete, ":/icons/delete." VARNEL_ICON_SUFFIX},
        {ids::CmdResetFields, ":/icons/reset." VARNEL_ICON_SUFFIX},
        {ids::CmdCheckConnections, ":/icons/reachable." VARNEL_ICON_SUFFIX},
        {ids::CmdUpgradeSelection, ":/icons/bolt." VARNEL_ICON_SUFFIX},
        {ids::CmdUpgradeList, ":/icons/bolts." VARNEL_ICON_SUFFIX},
        {ids::CmdHelp, ":/icons/help." VARNEL_ICON_SUFFIX},
        {ids::CmdAbout, ":/icons/about." VARNEL_ICON_SUFFIX},
    };
    const auto found = pictures.find(command);
    return found == pictures.end() ? QString() : found->second;
}

}  // namespace icons
