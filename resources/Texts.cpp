/*
 * Keeps each command's text as menu text and tooltip joined by one line break, and cuts the
 * tooltip out of that text.
 */
#include "resources/Texts.h"

#include <map>

#include "resources/ResourceIds.h"

namespace texts {

// Built once, on the first call; an unknown command number gives an empty QString, which ToolTip
// in turn turns into an empty tooltip.
QString CommandText(int command) {
    static const std::map<int, QString> table{
        {ids::CmdSave, "Save\nSave"},
        {ids::CmdOpen, "Open\nOpen"},
        {ids::CmdAdd, "Add\nAdd"},
        {ids::CmdDelete, "Delete\nDelete"},
        {ids::CmdExit, "Exit\nExit"},
        {ids::CmdModify, "Modify\nModify"},
        {ids::CmdNew, "New\nNew"},
        {ids::CmdAbout, "About Varnel Pro\nAbout Varnel Pro"},
        {ids::CmdResetFields, "Reset fields\nReset fields"},
        {ids::CmdHelp, "Help\nHelp"},
        {ids::CmdCheckConnections, "Check connections\nCheck connections"},
        {ids::CmdUpgradeSelection, "Upgrade selection\nUpgrade selection"},
        {ids::CmdUpgradeList, "Upgrade the whole list\nUpgrade the whole list"},
    };
    const auto found = table.find(command);
    return found == table.end() ? QString() : found->second;
}

QString ToolTip(int command) {
    const QString text = CommandText(command);
    const qsizetype lineBreak = text.indexOf('\n');
    // Takes everything after the first break, at most 79 characters: "Help\nHelp" gives "Help",
    // and a text without a break gives an empty string.
    return lineBreak < 0 ? QString() : text.mid(lineBreak + 1).left(79);
}

}  // namespace texts
