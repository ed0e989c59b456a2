#pragma once
// dlgBackup: the folder of a backup and its two choices (compact the copy,
// compress it).  The settings are read at load and saved on OK.  The folder
// is chosen in a folder tree (Dir1) or typed (txtPath).

#include "platform/qt_fwd.h"

#include <QDialog>

#include <functional>

namespace qb::admin {

class dlgBackup : public QDialog {
    Q_OBJECT
public:
    explicit dlgBackup(QWidget* parent = nullptr);

    bool compact() const;
    bool compress() const;

    QTreeView* Dir1() const { return m_dirs; }
    QLineEdit* txtPath() const { return m_path; }
    QCheckBox* chkCompactDB() const { return m_compact; }
    QRadioButton* OptZip(int index) const { return index == 0 ? m_zip : m_noZip; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

private:
    void onOk();

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_dirs = nullptr;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_compact = nullptr;
    QRadioButton* m_zip = nullptr;
    QRadioButton* m_noZip = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Tests answer the dialog instead of showing it modally.
using BackupDialogAnswerer = std::function<void(dlgBackup&)>;
BackupDialogAnswerer SetBackupDialogAnswerer(BackupDialogAnswerer answerer);
int RunBackupDialogModal(dlgBackup& dialog);

}  // namespace qb::admin
