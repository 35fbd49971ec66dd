#pragma once

#include <QIcon>
#include <array>

#include "addressbook/AddressBook.h"
#include "app/CListWindow.h"

class CIPAddressCtrl;
class QLineEdit;
class QToolBar;
class QTreeWidget;

// The editor of one address book: its gateway, and its records entered through
// the "Record" group and listed below.
class CAddressBookDlg : public CListWindow {
    Q_OBJECT
public:
    CAddressBookDlg();

    bool OnInitDialog() override;
    void OnOK() override;  // Exit, and Enter outside the buttons

    void OnNew() override;
    void OnOpen() override;
    void OnSave() override;
    void OnAdd() override;
    void OnModify() override;
    void OnDelete() override;
    void OnResetFields() override;
    void LoadSelectedRow();
    bool HasUnsavedChanges() const override;

    // Writes the form's telephone number, presets and the gateway port into their edits.
    void FillWindow();
    // Reads them back; at the first bad field shows its message, puts the focus
    // there and stops.
    bool ReadWindow();

    const AddressBook& Book() const { return m_book; }
    const RecordForm& Form() const { return m_form; }
    QLineEdit* TelephoneEdit() const { return m_telephoneEdit; }
    QLineEdit* PresetEdit(int index) const { return m_presetEdits[index]; }
    QLineEdit* GatewayPortEdit() const { return m_gatewayPortEdit; }

    QString m_strStartupFile;
    CIPAddressCtrl* m_ctlGatewayAddress;
    CIPAddressCtrl* m_ctlRecordAddress;
    QTreeWidget* m_ctlRecordList;
    QToolBar* m_wndToolBar;
    QIcon m_hIcon;

protected:
    QString UnsavedQuestion() const override;

private:
    // The book with the gateway as the window shows it, as a file holds it.
    QByteArray ShownBookBytes() const;
    void ApplyChoice();
    void FitColumns();
    void Renumber();
    void InsertRow(int position, const AddressRecord& record);
    void ReadBook(const QString& path);
    std::optional<int> FirstSelected() const;

    AddressBook m_book;
    RecordForm m_form;
    QLineEdit* m_telephoneEdit;
    // The bytes the telephone field was last filled from.
    QByteArray m_telephoneBytes;
    std::array<QLineEdit*, 4> m_presetEdits{};
    QLineEdit* m_gatewayPortEdit;
    // The book as the file last read or written holds it.
    QByteArray m_savedBook;
};
