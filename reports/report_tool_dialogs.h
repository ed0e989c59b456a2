#pragma once
// The dialogs of the report window's tools: the cross-check relations
// (勾稽关系), the printed formula list (打印报表公式), the numeric columns of
// an export (报表引出), the parent's report-item picker (报表项目) and the
// cell-name parameters (单元名称参数设置).  Each returns through its Tag.

#include "platform/qt_fwd.h"
#include "reports/formula_list.h"
#include "reports/report_check.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

namespace qb {
class Db;
class EntryGrid;
class IntegerBox;
class LedgerGrid;
}  // namespace qb
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

// Shows a tool dialog modally, or hands it to the test hook when one is set.
void ExecToolDialog(QDialog& dialog);
inline std::function<void(QDialog& dialog)> toolDialogHook;

// ---- 勾稽关系
class dlgRptCheck : public QDialog {
    Q_OBJECT
public:
    // The relations of the sheet's report, evaluated on the sheet.
    dlgRptCheck(Db& db, spreadsheet::Sheet& sheet, QWidget* parent = nullptr);
    ~dlgRptCheck() override;

    // The command channel: "LOAD", "LOADFIRST", "CHECK", "SAVE" (any case);
    // the caption it already holds runs nothing.
    void setCMD(const QString& caption);
    QString CMD() const { return m_cmd; }

    // Fills the grid from the stored relations; blankResults leaves the
    // result columns (3, 6, 8) empty.
    void LoadRelations(bool blankResults);
    // Validates the grid and rewrites the stored relations; false when the
    // grid is refused or the write failed (its message shown).
    bool SaveRelations();
    // "审核".
    void CheckRelations();
    void DeleteRow();
    void Guide();
    void PrintRelations();
    void setCompact(bool compact);

    bool changed() const { return m_changed; }
    QString Tag;
    // The formula wizard on a text (without "="); true and the new text
    // after OK.  Set by the report window.
    std::function<bool(QString& formula)> wizard;
    // The modify right on the report, with its refusal message.
    std::function<bool()> mayModify;
    // The report window's caption, for the printed title.
    QString reportCaption;

    EntryGrid* grid() const { return m_grid; }
    LedgerGrid* ldgPrint() const { return m_print; }
    QPushButton* button(const QString& objectName) const;
    QToolButton* btnChange() const { return m_change; }

protected:
    void reject() override;

private:
    std::vector<RptRelation> gridRows() const;
    void showRows(const std::vector<RptRelation>& rows, bool blankResults);
    void columnEntered(int col);

    Db& m_db;
    spreadsheet::Sheet& m_sheet;
    EntryGrid* m_grid = nullptr;
    LedgerGrid* m_print = nullptr;
    QPushButton* m_guide = nullptr;
    QToolButton* m_change = nullptr;
    QString m_cmd;
    bool m_changed = false;
    // The stored relations could not be read: nothing may be written over them.
    bool m_loadFailed = false;
};

// ---- 打印报表公式
class dlgPrintRptFormula : public QDialog {
    Q_OBJECT
public:
    dlgPrintRptFormula(const spreadsheet::Sheet& sheet, const QString& reportName, QWidget* parent = nullptr);

    void GetItemCount();
    FormulaListOptions options() const;
    const QStringList& items() const { return m_items; }
    LedgerGrid* ldg() const { return m_ldg; }
    QCheckBox* chkFormula() const { return m_formula; }
    QCheckBox* chkValue() const { return m_value; }
    QCheckBox* chkString() const { return m_string; }
    QCheckBox* chkFoldPrint() const { return m_fold; }
    QCheckBox* chkGridLine() const { return m_gridLine; }
    QLineEdit* txtColW() const { return m_colW; }
    QPushButton* button(const QString& objectName) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void chooseFont();
    bool m_laidOut = false;
    const spreadsheet::Sheet& m_sheet;
    LedgerGrid* m_ldg = nullptr;
    QCheckBox* m_formula = nullptr;
    QCheckBox* m_value = nullptr;
    QCheckBox* m_string = nullptr;
    QCheckBox* m_fold = nullptr;
    QCheckBox* m_gridLine = nullptr;
    QLineEdit* m_colW = nullptr;
    QStringList m_items;
};

// ---- 报表引出 (also the payroll's numeric-column question)
class dlgRptExpFlt : public QDialog {
    Q_OBJECT
public:
    explicit dlgRptExpFlt(QWidget* parent = nullptr);
    QString Tag;
    QLineEdit* txtExpDataCol() const { return m_columns; }
    QLabel* lblExample() const { return m_example; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

private:
    QLineEdit* m_columns = nullptr;
    QLabel* m_example = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// ---- 报表项目
class dlgListCsItem : public QDialog {
    Q_OBJECT
public:
    dlgListCsItem(Db& db, const QString& code, QWidget* parent = nullptr);
    QString Tag;
    // The chosen code: the one handed over until a row is selected.
    QString chosen() const { return m_chosen; }
    QListWidget* lstRpt() const { return m_groups; }
    QTreeWidget* lstItem() const { return m_items; }
    QPushButton* button(const QString& objectName) const;
    LedgerGrid* leg() const { return m_print; }
    void PrintItems();

private:
    void fillItems();
    Db& m_db;
    QString m_code;
    QString m_chosen;
    QListWidget* m_groups = nullptr;
    QTreeWidget* m_items = nullptr;
    LedgerGrid* m_print = nullptr;
};

// The picker with the code preselected: the chosen code after "确定", ""
// after "取消".
QString PickReportItem(Db& db, const QString& code, QWidget* parent = nullptr);

// ---- 单元名称参数设置 (kept by the report window between uses)
class dlgCellYearPeriod : public QDialog {
    Q_OBJECT
public:
    explicit dlgCellYearPeriod(Db& db, QWidget* parent = nullptr);
    QString Tag;
    QCheckBox* optSetItem() const { return m_setItem; }
    QLineEdit* txtItemID() const { return m_itemId; }
    QToolButton* btnGetItemID() const { return m_getItem; }
    QCheckBox* optSetYear() const { return m_setYear; }
    IntegerBox* txtYear() const { return m_year; }
    QCheckBox* optSetPeriod() const { return m_setPeriod; }
    IntegerBox* txtPeriod() const { return m_period; }
    QCheckBox* optSetAccuAmt() const { return m_setAccu; }
    QRadioButton* optYes() const { return m_yes; }
    QRadioButton* optNo() const { return m_no; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }
    // A single cell may take an item code; a block may not.
    void setSingleCell(bool single);
    void GetItemID();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void couple();
    void ok();
    Db& m_db;
    bool m_single = true;
    QCheckBox* m_setItem = nullptr;
    QLineEdit* m_itemId = nullptr;
    QToolButton* m_getItem = nullptr;
    QCheckBox* m_setYear = nullptr;
    IntegerBox* m_year = nullptr;
    QCheckBox* m_setPeriod = nullptr;
    IntegerBox* m_period = nullptr;
    QCheckBox* m_setAccu = nullptr;
    QRadioButton* m_yes = nullptr;
    QRadioButton* m_no = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qb::reports
