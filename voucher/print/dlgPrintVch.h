#pragma once
// 凭证打印: prints or previews, in one job, every voucher the voucher
// journal lists (its selection under the journal's key), in the print
// format's layout or on pre-printed forms ("套打凭证").  Opened by the
// journal's 打印凭证 command.
#include "platform/qt_fwd.h"
#include "voucher/print/batch_print.h"

#include <QDialog>
#include <QString>
#include <optional>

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
    // "凭证字：": "(全部)" (item data -1) or one voucher group, whose
    // listed vouchers alone then print.
    QComboBox* lstVchGroup = nullptr;
    // What the print commands print: the vouchers the journal lists (of the
    // chosen group), and how many that is.
    QLabel* lblScope = nullptr;

    // The group chosen in lstVchGroup; nullopt for "(全部)".
    std::optional<QString> chosenGroup() const;

private:
    Db& m_db;
    std::int32_t m_key;
    bool m_guard = false;  // an option sets the check box
    void optionClicked();
    void useNoteClicked();
    void updateScope();
};

}  // namespace qb::voucher
