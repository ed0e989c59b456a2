#pragma once
// 凭证打印: prints or previews, in one job, every voucher the voucher
// journal lists (its selection under the journal's key), in the print
// format's layout or on pre-printed forms ("套打凭证").  Opened by the
// journal's 打印凭证 command.
#include "platform/qt_fwd.h"
#include "voucher/print/batch_print.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgPrintVch : public QDialog {
    Q_OBJECT
public:
    dlgPrintVch(Db& db, std::int32_t journalKey, QWidget* parent = nullptr);

    // The print commands: a print action (5 print, 7 preview); on forms
    // when "套打凭证" is ticked.  False when nothing printed (no format,
    // nothing listed, cancelled).
    bool printJob(int action);
    // "打印设置...": the form set-up of the chosen type when printing on
    // forms, else the print format editor.
    void setupFormat();
    // The form document type the options choose: "002" for the foreign
    // currency layout, else "001".
    QString NoteTypeOfOption() const;
    // Enables the layout options by the types that have a form, and the
    // check box with them.
    void RefreshNoteOptions();

    QPushButton* btnPrint = nullptr;
    QPushButton* btnPrintPreview = nullptr;
    QPushButton* btnFormatSetup = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkUseNotePrint = nullptr;
    QGroupBox* Frame3D1 = nullptr;
    QRadioButton* optBaseCy = nullptr;
    QRadioButton* optForCy = nullptr;
    QRadioButton* optAuto = nullptr;
    // What the print commands print: every voucher the journal lists, and
    // how many that is.
    QLabel* lblScope = nullptr;

private:
    Db& m_db;
    std::int32_t m_key;
    bool m_guard = false;  // an option sets the check box
    void optionClicked();
    void useNoteClicked();
};

}  // namespace qb::voucher
