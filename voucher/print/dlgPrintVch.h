#pragma once
// 凭证打印: prints or previews, in one job, every voucher the voucher
// journal lists (its selection under the journal's key).  Opened by the
// journal's 打印凭证 command.
#include "voucher/print/batch_print.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgPrintVch : public QDialog {
    Q_OBJECT
public:
    dlgPrintVch(Db& db, std::int32_t journalKey, QWidget* parent = nullptr);

    // The print commands: a print action (5 print, 7 preview).  False when
    // nothing printed (no format, nothing listed, cancelled).
    bool printJob(int action);

    QPushButton* btnPrint = nullptr;
    QPushButton* btnPrintPreview = nullptr;
    QPushButton* btnFormatSetup = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkUseNotePrint = nullptr;
    QGroupBox* Frame3D1 = nullptr;
    QRadioButton* optBaseCy = nullptr;
    QRadioButton* optForCy = nullptr;
    QRadioButton* optAuto = nullptr;

private:
    Db& m_db;
    std::int32_t m_key;
};

}  // namespace qb::voucher
