/*
 * Runs the address book editor window. m_book holds the records, and the list widget mirrors it
 * row by row. m_form holds the record being edited: FillWindow and ReadWindow move it to and from
 * the edits, and selecting a row loads that row into the form. The record commands read the window
 * into m_form, change m_book through AddRecord, ModifyRecord or DeleteRecords, then patch the list
 * to match. Unsaved changes are found by encoding the book as shown and comparing it with
 * m_savedBook, the bytes recorded after each new, open or save.
 */
#include "addressbook/CAddressBookDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <limits>

#include "addressbook/AddressBookFile.h"
#include "app/CIPAddressCtrl.h"
#include "app/FieldBytes.h"
#include "app/FileError.h"
#include "app/KeyFilter.h"
#include "app/Platform.h"
#include "resources/IconSet.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"

namespace {

constexpr int kTelephoneLimit = 35;
const QString kDigits = QStringLiteral("0123456789");

// An unsigned 32-bit decimal number, blanks around it allowed.
std::optional<uint32_t> ReadUnsigned(const QString& text) {
    // Leading and trailing blanks pass, so ' 1720 ' gives 1720. '', '-5', '1 2' and '4294967296'
    // give nothing, and toULongLong also fails on digit strings too long for 64 bits.
    static const QRegularExpression number("^\\s*(\\d+)\\s*$");
    const auto match = number.match(text);
    bool ok = false;
    const qulonglong value = match.hasMatch() ? match.captured(1).toULongLong(&ok) : 0;
    if (!ok || value > 4294967295ull) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

void FocusField(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace

CAddressBookDlg::CAddressBookDlg()
    : CListWindow(FileKind::AddressBook), m_hIcon(icons::Path(ids::IconApplication)) {
    setWindowTitle("Address Book Management");

    m_wndToolBar =
        MakeBars({kFileMenu, kRecordMenu, kHelpMenu},
                 {ids::CmdNew, ids::CmdOpen, ids::CmdSave, 0, ids::CmdAdd, ids::CmdModify,
                  ids::CmdDelete, ids::CmdResetFields, 0, ids::CmdHelp, ids::CmdAbout},
                 297, 306);
    Group("Record", 5, 20, 285, 89);
    QLabel* recordAddressLabel = Label("IP Address", 16, 36, 44, 15);
    m_ctlRecordAddress = Place(new CIPAddressCtrl(this), 65, 36, 110, 15);
    NameBy(recordAddressLabel, m_ctlRecordAddress);
    QLabel* telephoneLabel = Label("Telephone", 15, 60, 45, 15);
    m_telephoneEdit = Place(new QLineEdit(this), 65, 60, 160, 15);
    NameBy(telephoneLabel, m_telephoneEdit);
    m_telephoneEdit->setAlignment(Qt::AlignCenter);
    new KeyFilter(m_telephoneEdit, kDigits + '*', kTelephoneLimit);
    auto makeNumberEdit = [this](int x, int y) {
        QLineEdit* edit = Place(new QLineEdit(this), x, y, 35, 15);
        edit->setAlignment(Qt::AlignCenter);
        ShowWhole(edit, QString::number(std::numeric_limits<uint32_t>::max()));
        new KeyFilter(edit, kDigits);
        return edit;
    };
    // All four preset edits take the same spot. The loop at the end of the constructor and
    // ApplyChoice keep only the chosen one visible.
    m_presetEdits[0] = makeNumberEdit(245, 45);
    m_presetEdits[1] = makeNumberEdit(245, 45);
    MakeRecordButtons();
    Group("Gateway", 5, 116, 285, 35);
    QLabel* gatewayAddressLabel = Label("IP Address", 15, 130, 45, 15);
    m_ctlGatewayAddress = Place(new CIPAddressCtrl(this), 65, 130, 110, 15);
    NameBy(gatewayAddressLabel, m_ctlGatewayAddress);
    QLabel* portLabel = Label("Port", 205, 130, 35, 15);
    m_gatewayPortEdit = makeNumberEdit(245, 130);
    NameBy(portLabel, m_gatewayPortEdit);

    m_ctlRecordList = MakeList({"#", "IP Address", "Port", "Telephone number"}, 5, 160, 285, 140);
    m_ctlRecordList->setAccessibleName("Records");
    // Selecting a row, or changing one, loads its record into the form.
    connect(m_ctlRecordList, &QTreeWidget::itemSelectionChanged, this,
            &CAddressBookDlg::LoadSelectedRow);
    connect(m_ctlRecordList, &QTreeWidget::itemChanged, this, &CAddressBookDlg::LoadSelectedRow);
    connect(m_ctlRecordList->model(), &QAbstractItemModel::rowsInserted, this,
            &CAddressBookDlg::FitColumns);

    m_presetEdits[2] = makeNumberEdit(245, 45);
    m_presetEdits[3] = makeNumberEdit(245, 45);
    for (int i = 0; i < 4; ++i) {
        m_presetEdits[i]->setAccessibleName(QStringLiteral("Port preset %1").arg(i + 1));
        m_presetEdits[i]->setVisible(i == 0);
    }
}

bool CAddressBookDlg::OnInitDialog() {
    FillWindow();
    setWindowIcon(m_hIcon);
    FitColumns();
    OnNew();
    // A startup file is read over the empty book that OnNew made. It is then forgotten so it is
    // not read again.
    if (!m_strStartupFile.isEmpty()) {
        ReadBook(m_strStartupFile);
        m_strStartupFile.clear();
    }
    return true;
}

void CAddressBookDlg::FillWindow() {
    m_telephoneBytes = m_form.telephoneNumber;
    m_telephoneEdit->setText(ShownText(m_telephoneBytes));
    for (int i = 0; i < 4; ++i) {
        m_presetEdits[i]->setText(QString::number(m_form.portPresets[i]));
    }
    m_gatewayPortEdit->setText(QString::number(m_book.gatewayPort));
}

bool CAddressBookDlg::ReadWindow() {
    // The limit counts what the file holds: bytes.
    const QByteArray telephone = FieldBytes(m_telephoneEdit->text(), m_telephoneBytes);
    // The limit of 35 lets the 36-byte file field keep a final zero byte.
    if (telephone.size() > kTelephoneLimit) {
        platform::MessageBox(texts::TooManyCharacters.arg(kTelephoneLimit));
        FocusField(m_telephoneEdit);
        return false;
    }
    m_form.telephoneNumber = telephone;
    // Fields are read in order: telephone, then presets 0 to 3, then the gateway port. Values read
    // before a bad field stay stored.
    std::array<uint32_t*, 5> targets{&m_form.portPresets[0], &m_form.portPresets[1],
                                     &m_form.portPresets[2], &m_form.portPresets[3],
                                     &m_book.gatewayPort};
    std::array<QLineEdit*, 5> edits{m_presetEdits[0], m_presetEdits[1], m_presetEdits[2],
                                    m_presetEdits[3], m_gatewayPortEdit};
    for (size_t i = 0; i < edits.size(); ++i) {
        const auto value = ReadUnsigned(edits[i]->text());
        if (!value) {
            platform::MessageBox(texts::PositiveInteger);
            FocusField(edits[i]);
            return false;
        }
        *targets[i] = *value;
    }
    return true;
}

void CAddressBookDlg::ApplyChoice() {
    // A bad field only shows its message here; the choice is applied to whatever the form holds.
    ReadWindow();
    ApplyPortChoice(m_form);
    for (int i = 0; i < 4; ++i) {
        // A choice outside 0 to 3 hides every preset edit.
        m_presetEdits[i]->setVisible(i == m_form.portChoice);
    }
}

void CAddressBookDlg::FitColumns() {
    FitListColumns(m_ctlRecordList, {25, 105, 55}, m_ctlRecordList->viewport()->width());
}

std::optional<int> CAddressBookDlg::FirstSelected() const {
    const QList<int> selected = SelectedRowsOf(m_ctlRecordList);
    return selected.isEmpty() ? std::nullopt : std::optional<int>(selected.front());
}

void CAddressBookDlg::InsertRow(int position, const AddressRecord& record) {
    // Column 0 shows position plus one; rows after an insertion keep their old numbers until
    // Renumber runs.
    auto* item = new QTreeWidgetItem(
        QStringList{QString::number(position + 1), ShownText(record.ipAddress),
                    QString::number(record.port), ShownText(record.telephoneNumber)});
    for (int column = 0; column < 4; ++column) {
        item->setTextAlignment(column, Qt::AlignCenter);
    }
    m_ctlRecordList->insertTopLevelItem(position, item);
}

void CAddressBookDlg::Renumber() {
    RenumberQuietly(m_ctlRecordList);
    LoadSelectedRow();
}

void CAddressBookDlg::OnNew() {
    ClearBook(m_book);
    m_ctlGatewayAddress->SetAddress(m_book.gatewayAddress);
    m_ctlRecordList->clear();
    FitColumns();
    OnResetFields();
    // The empty book, as encoded, becomes the saved state.
    m_savedBook = ShownBookBytes();
}

QByteArray CAddressBookDlg::ShownBookBytes() const {
    // Works on a copy, so putting the window's gateway into it leaves m_book unchanged.
    AddressBook book = m_book;
    book.gatewayAddress = m_ctlGatewayAddress->Address();
    const auto port = ReadUnsigned(m_gatewayPortEdit->text());
    if (port) {
        book.gatewayPort = *port;
    }
    const QByteArray bytes = EncodeAddressBook(book);
    // A port that is not a number cannot be saved as it stands, so it differs
    // from every saved book.
    return port ? bytes : bytes + '\n' + m_gatewayPortEdit->text().toUtf8();
}

bool CAddressBookDlg::HasUnsavedChanges() const { return ShownBookBytes() != m_savedBook; }

QString CAddressBookDlg::UnsavedQuestion() const { return texts::UnsavedAddressBook; }

void CAddressBookDlg::OnResetFields() {
    m_ctlRecordAddress->ClearAddress();
    ResetForm(m_form);
    FillWindow();
    ApplyChoice();
}

void CAddressBookDlg::OnAdd() {
    // The list's row count is checked here; AddRecord checks the book's count as well.
    if (m_ctlRecordList->topLevelItemCount() >= MaxAddressRecords) {
        platform::MessageBox(texts::MaximumReached);
        return;
    }
    const std::optional<int> selected = FirstSelected();
    // Taken before the form is read, and AddRecord gets the same selection, so the new record
    // lands at this row. With three rows and the second selected, the record goes in at index 1
    // and the later rows move down, which Renumber then shows.
    const int position = selected.value_or(m_ctlRecordList->topLevelItemCount());
    ReadWindow();
    ApplyChoice();
    // The address is taken straight from its control, after ApplyChoice has set the port.
    m_form.ipAddress = m_ctlRecordAddress->Fields();
    const BookResult result = AddRecord(m_book, m_form, selected);
    if (result == BookResult::Done) {
        InsertRow(position, m_book.records[position]);
    } else {
        platform::MessageBox(BookMessage(result));
    }
    if (selected) {
        Renumber();
    }
}

void CAddressBookDlg::OnModify() {
    const std::optional<int> selected = FirstSelected();
    if (!selected) {
        return;
    }
    ReadWindow();
    ApplyChoice();
    m_form.ipAddress = m_ctlRecordAddress->Fields();
    const BookResult result = ModifyRecord(m_book, m_form, selected);
    if (result != BookResult::Done) {
        platform::MessageBox(BookMessage(result));
        return;
    }
    // The book has changed already; the list follows it without reloading rows.
    const QSignalBlocker quiet(m_ctlRecordList);
    delete m_ctlRecordList->takeTopLevelItem(*selected);
    InsertRow(*selected, m_book.records[*selected]);
}

void CAddressBookDlg::OnDelete() {
    const QList<int> rows = SelectedRowsOf(m_ctlRecordList);
    const std::vector<int> selected(rows.begin(), rows.end());
    DeleteRecords(m_book, selected);
    const QSignalBlocker quiet(m_ctlRecordList);
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        delete m_ctlRecordList->takeTopLevelItem(*row);
    }
    // Renumber also reloads the form from whichever row is selected now.
    Renumber();
}

void CAddressBookDlg::LoadSelectedRow() {
    const std::optional<int> selected = FirstSelected();
    // No selection, or a selected row with no record behind it, leaves the form as it is.
    if (!selected || *selected >= static_cast<int>(m_book.records.size())) {
        return;
    }
    LoadRecordIntoForm(m_form, m_book.records[*selected]);
    // The form's address goes back into its control; FillWindow and ApplyChoice then show the rest
    // of the form.
    m_ctlRecordAddress->SetAddress(TakeAddress(m_form.ipAddress));
    FillWindow();
    ApplyChoice();
}

void CAddressBookDlg::ReadBook(const QString& path) {
    try {
        ReadAddressBook(path, m_book);
        RememberFolderOf(path);
    } catch (const FileError& e) {
        platform::MessageBox(e.Report(), platform::Icon::Stop);
    }
    m_ctlGatewayAddress->SetAddress(m_book.gatewayAddress);
    // Rows are appended to the list as it stands, so the list must be cleared first, as OnNew
    // does.
    for (const AddressRecord& record : m_book.records) {
        InsertRow(m_ctlRecordList->topLevelItemCount(), record);
    }
    FillWindow();
    // The book just read counts as saved.
    m_savedBook = ShownBookBytes();
}

void CAddressBookDlg::OnOpen() {
    const QString path = platform::OpenFileName(this, texts::AddressBookName,
                                                texts::AddressBookFilter, StartFolder());
    if (path.isEmpty()) {
        return;
    }
    OnNew();
    ReadBook(path);
}

void CAddressBookDlg::OnSave() {
    ReadWindow();
    const QString path = platform::SaveFileName(this, texts::AddressBookName,
                                                texts::AddressBookFilter, "*.cpe", StartFolder());
    if (path.isEmpty()) {
        return;
    }
    // The gateway address goes into a copy only; m_book keeps its own, and ShownBookBytes reads
    // the control again.
    AddressBook book = m_book;
    book.gatewayAddress = m_ctlGatewayAddress->Address();
    try {
        WriteAddressBook(book, path);
        // Recorded only after the write succeeds, so a failed save still counts as unsaved.
        m_savedBook = ShownBookBytes();
        RememberFolderOf(path);
    } catch (const FileError& e) {
        platform::MessageBox(e.Report(), platform::Icon::Stop);
    }
}

void CAddressBookDlg::OnOK() {
    // The window closes only when every field reads.
    if (ReadWindow()) {
        accept();
    }
}
