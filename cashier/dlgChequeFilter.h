#pragma once
// dlgChequeFilter (支票管理): the cheque register's query builder.  Three
// pages (筛选 conditions with the state boxes, 排序 sort keys, 显示 shown
// columns) and named settings.  "确定" builds the filter (cheque_filter.h),
// stores the settings and hides with the tag "OK"; the dialog stays with
// the register, which reads its filter, its setting name and its display
// list at every rebuild.

#include "books/shell/filter_dialog.h"
#include "cashier/cheque_filter.h"
#include "platform/qt_fwd.h"

namespace qb {
class Db;
class EntryGrid;
}  // namespace qb

namespace qb::cashier {

class dlgChequeFilter : public books::FilterDialog {
    Q_OBJECT
public:
    explicit dlgChequeFilter(Db& db, QWidget* parent = nullptr);

    // Builds the filter from the pages; false when they make none (the
    // reason shown, the focus on the cell).
    bool GetFilterStr();
    const ChequeFilter& filter() const { return m_filter; }
    QString FilterStr() const { return m_filter.filterText; }
    // The pages as they stand, and back.
    ChequeFilterInput input() const;
    void apply(const ChequeFilterInput& in);
    // The setting name shown; the display list's captions and ticks.
    QString settingName() const;
    QStringList displayCaptions() const;
    std::vector<bool> displayTicks() const;

    void ok();
    void cancel();
    void saveSetting();
    void deleteSetting();
    void loadSettingList(const QString& name, bool byName);
    void insertRow();
    void deleteRow();
    void clearAll();
    // F7 and "查看代码" on the value cell of a department or person field:
    // the item picker, the chosen name or code into the cell.
    bool canPickCode() const;
    void pickCode();

    QTabWidget* Tab1 = nullptr;
    EntryGrid* grid = nullptr;
    QCheckBox* chkClose[3] = {};
    QListWidget* lstField = nullptr;
    QListWidget* lstSort = nullptr;
    QListWidget* lstDisplay = nullptr;
    QPushButton* btnSortAdd = nullptr;
    QPushButton* btnSortDel = nullptr;
    QPushButton* btnSortPrev = nullptr;
    QPushButton* btnSortNext = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QComboBox* lstSetting = nullptr;
    QPushButton* btnSaveSetting = nullptr;
    QPushButton* btnDelSetting = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // A row's cells set up for its field: the comparison ("=" when blank)
    // and the value cell's type by the field's kind.
    void setUpRow(int row);
    // A date or amount value the row's field cannot read is refused (said
    // when `say`) and emptied; a date is written year-month-day.
    void checkValue(int row, bool say = true);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void valueListFor(int row);
    void changed();
    void updateOk();
    void applyNamed(const QString& name, bool versionMatches);
    void sortAdd();
    void sortDel();
    void swapSort(int by);
    void swapDisplay(int by);

    Db& m_db;
    ChequeFilter m_filter;
    bool m_firstShow = true;
    bool m_applying = false;
    QString m_bank;  // the bank remembered for the account list
};

}  // namespace qb::cashier
