#pragma once

#include "app/CDialog.h"
#include "app/CommandSet.h"
#include "app/DialogFolders.h"

class QToolBar;
class QTreeWidget;

// What the two list windows (the address book editor and the upgrade window)
// share: a menu bar with a toolbar below it, the four record buttons, a list in
// report view with several rows selectable, the File and Record commands bound
// to the handlers below, and the Help and About commands.
class CListWindow : public CDialog {
    Q_OBJECT
public:
    CommandSet& Commands() { return m_commands; }

    virtual void OnNew() = 0;
    virtual void OnOpen() = 0;
    virtual void OnSave() = 0;
    virtual void OnAdd() = 0;
    virtual void OnModify() = 0;
    virtual void OnDelete() = 0;
    virtual void OnResetFields() = 0;

    // Whether the list (or book) differs from the file it was last read from
    // or written to; a new window's empty one counts as saved.
    virtual bool HasUnsavedChanges() const = 0;
    // Before unsaved work is dropped (by New, Open or closing the window)
    // asks whether to save it first; false when it must stay: the user chose
    // so, or the save was cancelled or failed.
    bool MayDropWork();

protected:
    explicit CListWindow(FileKind fileKind);

    // Every way of closing the window (Enter, Escape, Exit, the close box)
    // ends here, and keeps the window where work would be lost.
    void done(int result) override;
    // The window may grow beyond its layout; the list (and the bars above
    // it) grow with it.
    void resizeEvent(QResizeEvent* event) override;
    // What the question before dropping work says.
    virtual QString UnsavedQuestion() const = 0;

    static const CommandSet::Menu kFileMenu;
    static const CommandSet::Menu kRecordMenu;
    static const CommandSet::Menu kHelpMenu;

    // Lays out the menus and the toolbar (0 leaves a gap) above a client area of
    // width by height dialog units; answers the toolbar.
    QToolBar* MakeBars(const std::vector<CommandSet::Menu>& menus, const std::vector<int>& toolbar,
                       int width, int height);
    // "Add", "Modify", "Delete" and "Reset fields" in a row at y = 86.
    void MakeRecordButtons();
    QTreeWidget* MakeList(const QStringList& headings, int x, int y, int width, int height);
    // Gives the first columns their widths, in pixels of the reference font,
    // and the next column the rest of the client width.
    void FitListColumns(QTreeWidget* list, std::initializer_list<int> widths,
                        int clientWidth) const;
    // Where the window's file dialogs start: the folder of the last file of
    // its kind read or written in any window; empty before the first. A
    // folder where reading or writing failed is not remembered.
    QString StartFolder() const { return LastFolder(m_fileKind); }
    void RememberFolderOf(const QString& filePath) { ::RememberFolderOf(m_fileKind, filePath); }

    // The rows that are selected, top first.
    static QList<int> SelectedRowsOf(const QTreeWidget* list);
    // Column 0 of each row becomes its position + 1. The rows' changes are not
    // reported one by one: the caller loads the selected row once afterwards.
    static void RenumberQuietly(QTreeWidget* list);

    CommandSet m_commands;

private:
    FileKind m_fileKind;
    QTreeWidget* m_grownList = nullptr;
    QToolBar* m_toolBar = nullptr;
    // The window's and the list's sizes as laid out.
    QSize m_laidOut;
    QSize m_listLaidOut;
};
