#pragma once
// "套打设置": registers pre-printed layout files, deletes registrations, sets
// a registration's printer, and per document type switches pre-printing on,
// binds a registration, switches the form's table lines and sets the
// offsets.  Every change is written at once, row by row; the buttons at the
// bottom only close.  Callers position it on a type with the command
// "SetNoteType" (SendNoteSetupCommand) after setting its tag to the type's
// FID.
#include "platform/qt_fwd.h"

#include <QDialog>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgNotePrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit dlgNotePrintSetup(Db& db, QWidget* parent = nullptr);

    void setTag(const QString& tag) { m_tag = tag; }
    QString tag() const { return m_tag; }

    QTabWidget* tabs() const { return m_tabs; }
    QListWidget* lstNoteType() const { return m_types; }
    QListWidget* lstNotePrint() const { return m_typeFiles; }
    QCheckBox* chkUse() const { return m_use; }
    QCheckBox* chkPrintTable() const { return m_printTable; }
    QLineEdit* txtLeft() const { return m_left; }
    QLineEdit* txtTop() const { return m_top; }
    QListWidget* lstPrint() const { return m_files; }
    QLabel* txtNote() const { return m_path; }
    QPushButton* btnDelete() const { return m_delete; }
    QPushButton* btnPrintSetup() const { return m_printer; }
    QLineEdit* txtFileName() const { return m_fileName; }
    QPushButton* btnBrowse() const { return m_browse; }
    QLineEdit* txtImport() const { return m_import; }
    QLineEdit* txtSave() const { return m_save; }
    QPushButton* btnImport() const { return m_register; }
    QPushButton* btnAutoSet() const { return m_autoSet; }
    QPushButton* btnSave() const { return m_apply; }
    QPushButton* btnCancel() const { return m_cancel; }
    QPushButton* btnOK() const { return m_ok; }

    // The folder "自动设置" writes the standard layouts into.
    static QString StandardLayoutFolder();

private:
    void loadTypes();
    void showType();
    void writeType(const char* column, const QVariant& value);
    void refreshNoteFileList(std::int32_t select);
    void showNoteFileName();
    void deleteRegistration();
    void editPrinter();
    void browse();
    void fileNameChanged();
    void registerFile();
    void autoSet();
    void markChanged();
    void apply();
    void onCommand(const QString& text);
    void showPage(int index);
    std::int32_t selectedType() const;

    Db& m_db;
    QString m_tag;
    bool m_busy = false;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_types = nullptr;
    QListWidget* m_typeFiles = nullptr;
    QCheckBox* m_use = nullptr;
    QCheckBox* m_printTable = nullptr;
    QLineEdit* m_left = nullptr;
    QLineEdit* m_top = nullptr;
    QListWidget* m_files = nullptr;
    QLabel* m_path = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_printer = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_import = nullptr;
    QLineEdit* m_save = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_autoSet = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_ok = nullptr;
};

// Opens the dialog modally on the open account set (nothing without one).
// The print set-up of a window that prints on forms: the dialog positioned
// on the document type `typeId` (GLNoteType.FID), shown modally and kept as
// NotePrintSetupDialog while it is open.
void ShowNotePrintSetupForType(Db& db, std::int32_t typeId, QWidget* parent);
void OpenNotePrintSetup(QWidget* parent);

}  // namespace qb::voucher
