#pragma once
// "单据打印格式": the voucher print formats.  The user chooses, adds,
// renames and deletes formats and edits a format's column widths, margins,
// row height, entry rows per page, length unit, quantity and currency
// columns and summarising level, plus the settings that go with voucher
// printing.  The dialog works on copies of its own (dlgPrintFormat_copies.h):
// "确认" writes them over the live formats in one transaction and makes the
// current format the default; "取消" throws them away.
#include "platform/qt_fwd.h"
#include "voucher/print/dlgPrintFormat_copies.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgPrintFormat : public QDialog {
    Q_OBJECT
public:
    // receiptMode: the receipt and notice window has ticked entries; the
    // editor then shows and stores the four receipt widths.
    explicit dlgPrintFormat(Db& db, bool receiptMode = false, QWidget* parent = nullptr);

    // Key under which "打印机设置..." stores the calling window's printer.
    void setParentName(const QString& name) { m_parentName = name; }

    QComboBox* lstFormatName() const { return m_formats; }
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnRename() const { return m_rename; }
    QPushButton* btnRemove() const { return m_remove; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* lblTotalWidth() const { return m_total; }
    QTableWidget* gridMargin() const { return m_margins; }
    QLineEdit* txtHLine() const { return m_hline; }
    QLineEdit* txtEntryNum() const { return m_entryNum; }
    QRadioButton* optUnitInch() const { return m_inch; }
    QRadioButton* optUnitCM() const { return m_cm; }
    QRadioButton* optPrintQty(int mode) const { return m_qty[mode]; }
    QRadioButton* optPrintFcy(int mode) const { return m_fcy[mode]; }
    QComboBox* lstAcctLevel() const { return m_level; }
    QCheckBox* optIncludeObj() const { return m_includeObj; }
    QLineEdit* txtQNumber() const { return m_qNumber; }
    QLineEdit* txtMobjSortMsg() const { return m_sortOrder; }
    QCheckBox* chkUseSZVchFrm() const { return m_regional; }
    QGroupBox* fraEnglishFonts() const { return m_fonts; }
    QPushButton* btnPrintSetup() const { return m_printSetup; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

    const PrintFormatCopies& copies() const { return m_copies; }

    static constexpr int kVoucherKind = 0;
    static constexpr int kVoucherType = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList();
    void onSelect(int index);
    void loadFormat(int id);
    void storeFormat();
    bool validate();
    void setLengthUnit(int unit);  // 0 inch, 1 cm, -1 no limit
    void convertLengths(int newUnit, int oldUnit);
    void showTotalWidth();
    void onUnit(int unit);
    void addFormat();
    void renameFormat();
    void removeFormat();
    void confirm();
    void chooseFont(const char* prefix);
    double cell(QTableWidget* grid, int row) const;
    void setCell(QTableWidget* grid, int row, double value);
    int selectedUnit() const;
    double factor() const;

    Db& m_db;
    bool m_receiptMode = false;
    PrintFormatCopies m_copies;
    QString m_parentName;
    int m_id = -1;
    int m_index = -1;
    int m_unit = 0;        // the unit the fields show now
    bool m_ready = false;
    bool m_busy = false;

    QComboBox* m_formats = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_remove = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_total = nullptr;
    QTableWidget* m_margins = nullptr;
    QLineEdit* m_hline = nullptr;
    QLineEdit* m_entryNum = nullptr;
    QRadioButton* m_inch = nullptr;
    QRadioButton* m_cm = nullptr;
    QRadioButton* m_qty[3] = {};
    QRadioButton* m_fcy[3] = {};
    QComboBox* m_level = nullptr;
    QCheckBox* m_includeObj = nullptr;
    QLineEdit* m_qNumber = nullptr;
    QLineEdit* m_sortOrder = nullptr;
    QCheckBox* m_regional = nullptr;
    QGroupBox* m_fonts = nullptr;
    QPushButton* m_printSetup = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Limits of the editor's lengths: 32767 twips in each unit.
inline constexpr double kInchLimit = 22.755;
inline constexpr double kCmLimit = 57.8;

}  // namespace qb::voucher
