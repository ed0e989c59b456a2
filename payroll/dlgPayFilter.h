#pragma once
// The payroll period and definition dialog.  In the entry role (caption
// "工资数据输入", as made) it comes before the entry window: the period
// (本期 / 下期), the input definition, the batch recalculation and the copy
// of the fixed items into the next period.  In the report role
// (setUpReport, caption "工资报表输出") it chooses the report the launcher
// opens: a report definition (pay slips 1, pay sheet 2, summary 3,
// statistics 4, and the user's variants 20, 30, 40 listed " ." + name under
// their base) or a built-in entry with a negative code, and the sorter.
// The caller reads the choice after "确定".
//
// dlgEditPayFilter edits a definition: its name and its items ("固定项目",
// definition 0, keeps its name); the report kinds 2, 20, 3 and 30 keep a
// page-settings row in BankPayFile (FSNO -1, FPayItemID the id as text).

#include "payroll/pay_definitions.h"
#include "payroll/pay_engine.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

class dlgEditPayFilter : public QDialog {
    Q_OBJECT
public:
    // id -1: a new definition of the kind.
    dlgEditPayFilter(Db& db, int id, int kind, QWidget* parent = nullptr);
    QLineEdit* txtFilterName() const { return m_name; }
    QListWidget* lstItems() const { return m_items; }
    QPushButton* btnOK() const { return m_ok; }
    QTabWidget* pages() const { return m_tabs; }
    // Condition row i (0 to 7).
    QComboBox* lstMore(int i) const { return m_rows[size_t(i)].more; }
    QComboBox* lstEmpItem(int i) const { return m_rows[size_t(i)].field; }
    QComboBox* lstComp(int i) const { return m_rows[size_t(i)].comp; }
    QComboBox* lstValue(int i) const { return m_rows[size_t(i)].valueList; }
    QLineEdit* txtValue(int i) const { return m_rows[size_t(i)].valueText; }
    QComboBox* firstKey() const { return m_key1; }
    QComboBox* secondKey() const { return m_key2; }
    QCheckBox* pageBreak() const { return m_pageBreak; }
    int definitionId() const { return m_id; }
    int kind() const { return m_kind; }
    QString definitionName() const;
    // Chooses a field (list data: 1..10, or an item id + 1000) in row i.
    void chooseField(int i, int field);
    bool save();

private:
    struct Row {
        QComboBox* more = nullptr;
        QComboBox* field = nullptr;
        QComboBox* comp = nullptr;
        QComboBox* valueList = nullptr;
        QLineEdit* valueText = nullptr;
    };
    void fieldChanged(int i);
    void compChanged(int i);
    void fillValues(int i, int field);
    void setCondition(int i, const PayCondition& c);
    PayCondition conditionOf(int i) const;
    void removeCondition(int i);
    void updatePageBreak();

    Db& m_db;
    int m_id;
    int m_kind;
    QLineEdit* m_name = nullptr;
    QListWidget* m_items = nullptr;
    QPushButton* m_ok = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::vector<Row> m_rows;
    QComboBox* m_key1 = nullptr;
    QComboBox* m_key2 = nullptr;
    QCheckBox* m_pageBreak = nullptr;
    bool m_filling = false;
};

// A built-in entry of the report role: listed when `available` says so
// (its window exists), with its negative code.
struct PayReportEntry {
    int code;
    const char* text;
};
// "工资费用分配表" -1, "人员工资结构分析" -2, "银行代发工资文件" -4,
// "工资配款表" -3, in list order.
const std::vector<PayReportEntry>& BuiltInPayReportEntries();

// The two-decimal setting of the payroll reports (PA_PayNumKeepFloat,
// true when never set).
bool PayReportTwoDecimals();

class dlgPayFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgPayFilter(Db& db, QWidget* parent = nullptr);

    // The report role: lists the report definitions and the built-in entries
    // whose code `available` accepts, selects the first entry of that text
    // (else the first entry).
    void setUpReport(const QString& reportName, const std::function<bool(int code)>& available);
    bool reportRole() const { return m_report; }
    // The selected entry's kind (fType), 0 for a built-in entry.
    int selectedKind() const;
    // The sorter chosen (FSortID), -1 for "(不排序)".
    int sorterId() const;
    QListWidget* lstSorter() const { return m_sorters; }
    QCheckBox* chkShowZero() const { return m_showZero; }
    void fillSorters(int select);
    // 高级...: the two-level headings of the selected definition.
    void editHeadings();
    // The sorter's 编辑...
    void editSorter();

    // The entry window's filter command: the definition only.
    void setDefinitionOnly(bool on);
    // Runs the batch recalculation for the chosen period, without asking.
    void Recalc();
    // The copy of the fixed items into `target` (only the period after the
    // current one), with its questions and messages.
    void CopyFixedItemsToNextPeriod(int target);

    int period() const;
    int definitionId() const;  // -1: all pay data
    void selectDefinition(int id);

    QRadioButton* optCurrPeriod() const { return m_curr; }
    QRadioButton* optNextPeriod() const { return m_next; }
    QListWidget* lstFilter() const { return m_list; }
    QPushButton* button(const QString& objectName) const;

    // The command buttons.
    void addDefinition();
    void editDefinition();
    void deleteDefinition();
    bool confirm();

private:
    void fillList(int select);
    void fillReportList(int selectId);
    void updateButtons();
    int kindOf(int id) const;

    Db& m_db;
    int m_currentPeriod = 0;
    PayEngine m_engine;
    QGroupBox* m_periodFrame = nullptr;
    QRadioButton* m_curr = nullptr;
    QRadioButton* m_next = nullptr;
    QPushButton* m_trans = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_recalc = nullptr;
    QPushButton* m_outHead = nullptr;
    QGroupBox* m_filterFrame = nullptr;
    QGroupBox* m_sorterFrame = nullptr;
    QListWidget* m_sorters = nullptr;
    QPushButton* m_sorterEdit = nullptr;
    QCheckBox* m_showZero = nullptr;
    bool m_report = false;
    std::function<bool(int)> m_available;
    std::function<void(Db&, int, const QString&, QWidget*)> m_headings;

public:
    // The two-level heading editor 高级... opens (none: the button stays
    // disabled).
    void setHeadingEditor(std::function<void(Db&, int definition, const QString& entry, QWidget* parent)> editor) {
        m_headings = std::move(editor);
        updateButtons();
    }
};

}  // namespace qb::payroll
