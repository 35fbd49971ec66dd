/*
 * Gives the list windows what they share. The constructor binds each menu command id to a pure
 * virtual handler, so menus, toolbar, record buttons and shortcuts all run the same code through
 * one QAction. A subclass lays itself out with MakeBars, then MakeRecordButtons, then MakeList.
 * MakeList takes the window's current size as the least size, and resizeEvent grows the list, menu
 * bar and toolbar from it. New, Open and every close pass through MayDropWork, which asks before
 * unsaved changes are lost.
 */
#include "app/CListWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>

#include "app/CAboutDlg.h"
#include "app/Help.h"
#include "app/Platform.h"
#include "resources/ResourceIds.h"

// An entry with a null text becomes a separator in MakeMenuBar.
const CommandSet::Menu CListWindow::kFileMenu{"&File",
                                              {{"&New", ids::CmdNew},
                                               {"&Open", ids::CmdOpen},
                                               {"&Save", ids::CmdSave},
                                               {nullptr, 0},
                                               {"&Exit", ids::CmdExit}}};
const CommandSet::Menu CListWindow::kRecordMenu{"&Record",
                                                {{"&Add", ids::CmdAdd},
                                                 {"&Modify", ids::CmdModify},
                                                 {"&Delete", ids::CmdDelete},
                                                 {"&Reset fields", ids::CmdResetFields}}};
const CommandSet::Menu CListWindow::kHelpMenu{
    "&Help", {{"Help", ids::CmdHelp}, {"About Varnel Pro", ids::CmdAbout}}};

// The command set creates its actions with this window as their owner, so they live as long as the
// window.
CListWindow::CListWindow(FileKind fileKind) : m_commands(this), m_fileKind(fileKind) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Only New and Open, which replace the list, ask about unsaved work first. Exit asks through
    // done.
    m_commands.Bind(ids::CmdNew, [this] {
        if (MayDropWork()) {
            OnNew();
        }
    });
    m_commands.Bind(ids::CmdOpen, [this] {
        if (MayDropWork()) {
            OnOpen();
        }
    });
    m_commands.Bind(ids::CmdSave, [this] { OnSave(); });
    m_commands.Bind(ids::CmdExit, [this] { OnOK(); });
    m_commands.Bind(ids::CmdAdd, [this] { OnAdd(); });
    m_commands.Bind(ids::CmdModify, [this] { OnModify(); });
    m_commands.Bind(ids::CmdDelete, [this] { OnDelete(); });
    m_commands.Bind(ids::CmdResetFields, [this] { OnResetFields(); });
    m_commands.Bind(ids::CmdHelp, [] { WinHelp(); });
    // Action creates the QAction on first use, so shortcuts can be set before any menu exists.
    m_commands.Action(ids::CmdNew)->setShortcut(QKeySequence::New);
    m_commands.Action(ids::CmdOpen)->setShortcut(QKeySequence::Open);
    m_commands.Action(ids::CmdSave)->setShortcut(QKeySequence::Save);
    m_commands.Bind(ids::CmdAbout, [] { CAboutDlg().DoModal(); });
}

bool CListWindow::MayDropWork() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    switch (platform::AskToSave(UnsavedQuestion())) {
        case platform::SaveChoice::Discard:
            return true;
        case platform::SaveChoice::Save:
            OnSave();
            // The save can be cancelled or can fail, so whether work may be dropped is read again
            // from HasUnsavedChanges.
            return !HasUnsavedChanges();
        case platform::SaveChoice::Stay:
            break;
    }
    return false;
}

void CListWindow::done(int result) {
    // While IsBusy holds, the question is skipped and the window closes at once.
    if (!IsBusy() && !MayDropWork()) {
        return;
    }
    CDialog::done(result);
}

QToolBar* CListWindow::MakeBars(const std::vector<CommandSet::Menu>& menus,
                                const std::vector<int>& toolbar, int width, int height) {
    QMenuBar* menu = m_commands.MakeMenuBar(menus);
    // The menu bar's height becomes the top offset before the client size is set, and the bars are
    // placed once the window has that size.
    const int menuHeight = menu->sizeHint().height();
    SetTopOffset(menuHeight);
    SetClientSize(width, height);
    menu->setGeometry(0, 0, this->width(), menuHeight);
    QToolBar* bar = m_commands.MakeToolBar(toolbar);
    bar->setGeometry(0, menuHeight, this->width(), bar->sizeHint().height());
    m_toolBar = bar;
    return bar;
}

void CListWindow::MakeRecordButtons() {
    const std::pair<const char*, int> buttons[] = {{"Add", ids::CmdAdd},
                                                   {"Modify", ids::CmdModify},
                                                   {"Delete", ids::CmdDelete},
                                                   {"Reset fields", ids::CmdResetFields}};
    // The buttons start at x = 15, 70, 125 and 180: 45 wide with a gap of 10.
    int x = 15;
    for (const auto& [caption, command] : buttons) {
        QPushButton* button = Button(caption, x, 86, 45, 15);
        connect(button, &QPushButton::clicked, this,
                [this, c = command] { m_commands.Trigger(c); });
        x += 55;
    }
}

QTreeWidget* CListWindow::MakeList(const QStringList& headings, int x, int y, int width,
                                   int height) {
    auto* list = Place(new QTreeWidget(this), x, y, width, height);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(headings);
    // Delete in the list removes the selected rows, as the Delete command does.
    auto* remove = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { m_commands.Trigger(ids::CmdDelete); });
    // The header is inert, neither clicked, dragged nor resized, but stays
    // enabled so its titles read in the normal text colour.
    QHeaderView* header = list->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(true);
    // The selection shows also while the list has no focus.
    QPalette palette = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // The inactive colours are copied from the active ones.
        palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
    }
    list->setPalette(palette);
    // The laid-out size is the least; the window and the list grow from it.
    m_grownList = list;
    // The window must be fully laid out before MakeList, because its size now becomes the minimum
    // and the base of all growth.
    m_laidOut = size();
    m_listLaidOut = list->size();
    setMinimumSize(m_laidOut);
    // Lifts any upper limit so the window can be enlarged.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return list;
}

void CListWindow::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    // A window laid out on a scrolled page (a screen too small) keeps its layout.
    if (!m_grownList || m_grownList->parentWidget() != this || m_laidOut.isEmpty()) {
        return;
    }
    // Growth is clamped at zero on each side. A window laid out at 400×300 and resized to 500×280
    // gives (100, 0), so the list becomes 100 wider and keeps its height.
    const QSize growth = (size() - m_laidOut).expandedTo(QSize(0, 0));
    m_grownList->resize(m_listLaidOut + growth);
    // Only a menu bar that is a direct child of the window is found, so one inside another widget
    // stays untouched.
    if (auto* menu = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        menu->resize(width(), menu->height());
    }
    if (m_toolBar) {
        m_toolBar->resize(width(), m_toolBar->height());
    }
}

void CListWindow::FitListColumns(QTreeWidget* list, std::initializer_list<int> widths,
                                 int clientWidth) const {
    int column = 0;
    int rest = clientWidth;
    for (const int width : widths) {
        // If the two given widths convert to 30 and 90 pixels and clientWidth is 400, column 2
        // gets 400 − 120 = 280.
        list->setColumnWidth(column++, Units().Pixels(width));
        rest -= Units().Pixels(width);
    }
    list->setColumnWidth(column, rest);
}


QList<int> CListWindow::SelectedRowsOf(const QTreeWidget* list) {
    QList<int> rows;
    // The scan follows top-level item order, which gives the top-first result.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->isSelected()) {
            rows.append(row);
        }
    }
    return rows;
}

void CListWindow::RenumberQuietly(QTreeWidget* list) {
    // The list's signals stay blocked until this scope ends, so no per-row change is reported.
    // Numbering starts at 1.
    const QSignalBlocker quiet(list);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        list->topLevelItem(row)->setText(0, QString::number(row + 1));
    }
}
