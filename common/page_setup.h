#pragma once
// The shared page-setup dialog of book and report windows ("页面设置"): the
// printed title, margins, column widths, frozen and fixed columns, row
// height, page options and the user's own footer, in centimetres or inches.
// What it changes goes into the ledger grid and its page record; the window
// stores the layout afterwards with SaveLedgerLayout.
#include "common/ledger_layouts.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>
#include <functional>

namespace qb::common {

inline constexpr double kTwipsPerCm = 1440.0 / 2.54;
inline constexpr double kTwipsPerInch = 1440.0;
// The base row height that the row-height box multiplies.
inline constexpr int kBaseRowHeight = 250;

// The title last confirmed in the dialog (also stored as "表格名称").
extern QString PrintTitle;

// Cols less the hidden columns (a column whose flag cannot be read counts as hidden).
int VisibleColumnCount(const LedgerGrid& ledger);
// FrozenCols (which = -1) or FixedCols (other) less the hidden columns among them.
int VisibleFrozenColumnCount(const LedgerGrid& ledger, int which);
// Sets FrozenCols (frozen) or FixedCols to the number of leading columns that
// hold n visible columns, held between 0 and Cols.
void SetFrozenOrFixedCols(LedgerGrid& ledger, int n, bool frozen);

class dlgPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit dlgPageSetup(QWidget* parent = nullptr);

    // unit 1 = centimetres, other = inches.
    void FillPageSetup(const LedgerPageSettings& page, const LedgerGrid& ledger, int unit);
    void ApplyPageSetup(LedgerPageSettings& page, LedgerGrid& ledger) const;
    // "OK" after the user confirmed.
    QString tag() const { return m_tag; }

    // Controls, by the names the program has always used.
    QLineEdit* txtLdgName;
    QTableWidget* grid;
    QDoubleSpinBox* txtLeftMargin;
    QDoubleSpinBox* txtRightMargin;
    QDoubleSpinBox* txtTopMargin;
    QDoubleSpinBox* txtBottomMargin;
    QRadioButton* optUnitCM;
    QRadioButton* optUnitInch;
    QLineEdit* txtRowHeight;
    QSpinBox* txtFreezenCols;
    QSpinBox* txtFixedCols;
    QComboBox* lstPageMode;
    QCheckBox* chkPrintPageNo;
    QCheckBox* chkForcePage;
    QCheckBox* chkRerangePageNo;
    QCheckBox* chkColorPrint;
    QCheckBox* chkWholeTextLineOnPage;
    QCheckBox* optTabExtBottom;
    QCheckBox* Chkbw;
    QLineEdit* Txtbw;
    QCheckBox* ChkPrintCover;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The grid's column-2 value of row i (0-based), as shown.
    double widthCell(int i) const;
    void setWidthCell(int i, double value);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onUnitChanged(bool toCm);
    void updateRerange();
    void applyLimits(bool cm);
    void onOk();
    std::array<QDoubleSpinBox*, 4> margins() const;

    bool m_loading = true;
    bool m_cm = true;
    QString m_tag;
};

// Fills the dialog, adds the captions of the visible columns, shows it; true
// when the user confirmed and the settings were applied.
bool ShowPageSetup(LedgerPageSettings& page, LedgerGrid& ledger);

// Tests answer the modal dialog here: called instead of exec() with the
// filled dialog; the hook presses OK or Cancel.  Returns the previous hook.
using PageSetupAnswer = std::function<void(dlgPageSetup& dialog)>;
PageSetupAnswer InstallPageSetupAnswer(PageSetupAnswer answer);

}  // namespace qb::common
