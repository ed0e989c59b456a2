#pragma once
// dlgListTrans: the open items of one account in one currency, in three
// modes chosen at the first activation:
//   pick       the set is enabled and no write-off was asked for: the user
//              picks a line, the caller reads its business number and item
//              codes back (TransID, CustID, DeptID, EmplID, ObjID);
//   opening    the set is not enabled yet: the account's opening items,
//              added, changed and deleted through dlgInitTrans;
//   write-off  the caller set the tag "CHECK" before showing it: a double
//              click writes a line off or back on, 自动核销 marks every
//              settled business, 关闭 checks the unequal write-offs first.
//
// The caller sets the properties, shows the window modally and reads the
// tag: "OK" after a pick, and in opening mode after any change of the
// opening items.  The list (OpenItemList) keeps its rows in the scratch
// database under the window's key; the window holds none.

#include "contacts/openitems/open_item_list.h"
#include "platform/qt_fwd.h"
#include "voucher/entry_cells/open_items.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::contacts {

// A delete refused because another workstation changed the record while the
// question was open.
inline constexpr char kInitTransChangedText[] = "该往来业务资料已被其他用户修改，没有删除。请查看后重试。";

class dlgListTrans : public QDialog {
    Q_OBJECT
public:
    // `temp` is the scratch database.
    dlgListTrans(Db& db, Db& temp, QWidget* parent = nullptr);
    ~dlgListTrans() override;

    // Properties, plain values (see the callers' protocol).
    QString AcctID;
    QString CyID;
    std::int32_t ClassID = 0;
    QString ObjID, CustID, DeptID, EmplID;
    QString TransID;
    QDate TransDate;
    std::int32_t Order = 0;
    // The stored voucher the caller is editing (SkipNum 0: none): its lines
    // are not listed, as the caller holds them.
    std::int32_t SkipPeriod = 0;
    QString SkipGroup;
    std::int32_t SkipNum = 0;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    bool openingMode() const { return m_opening; }
    bool writeOffMode() const { return m_writeOff; }
    // The first activation (run by the first show; tests may call it).
    void firstActivation();
    void RefreshTransList();
    void UpdateListButtons();
    OpenItemList& list() { return *m_list; }
    std::int32_t scratchKey() const { return m_key; }

    // Commands.
    void ok();
    void cancel();
    void addItem();
    void modifyItem();
    void deleteItem();
    void autoWriteOff();
    // Double click or Enter on a data row (Enter: as OK in every mode).
    void rowDoubleClicked();
    // Flips the written-off state of the current line.
    void ToggleWriteOff();
    void itemFilterEntered();

    // Shows the opening-item editor; tests replace it to drive the editor.
    std::function<void(QDialog&)> runEditor;

    LedgerGrid* ldg = nullptr;
    QLabel *lblCls = nullptr, *lblObjID = nullptr, *lblCy = nullptr, *lblMsg = nullptr;
    QComboBox *lstCls = nullptr, *lstCy = nullptr;
    QLineEdit* txtObjID = nullptr;
    QCheckBox *optDue = nullptr, *chkSumByTransNo = nullptr;
    QPushButton *btnLookupObj = nullptr, *btnOK = nullptr, *btnCancel = nullptr, *btnAdd = nullptr,
                *btnModify = nullptr, *btnDel = nullptr, *btnCheck = nullptr, *btnPrint = nullptr,
                *btnPrintPrview = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void setUpGrid();
    // Widens the window to show every shown column, as far as the screen
    // allows (the amounts stand on the right of the list).
    void widenToColumns();
    void openingLayout();
    void classChosen();
    void currencyChosen();
    void lookUpItem();
    void print(bool preview);
    // The record of the current grid row; nullopt for none.
    std::optional<OpenItemRecord> currentRecord();
    int currentIndex() const;
    void copyKeyOf(const OpenItemRecord& r);
    void gridRow(int row, QString& text, QColor& back);

    Db& m_db;
    Db& m_temp;
    std::int32_t m_key = 0;
    std::unique_ptr<OpenItemList> m_list;
    QString m_tag;
    QString m_classCaption;
    bool m_opening = false;
    bool m_writeOff = false;
    bool m_includeDue = false;
    bool m_refreshAllowed = false;
    bool m_firstActivation = true;
    bool m_suppress = false;
    bool m_singleClass = true;
    // Marks toggled by hand since the last refresh (row index -> shown mark).
    QHash<int, QString> m_shownMarks;
};

// Shows the opening open items of the account and currency (the initial-data
// window's road); true when they changed.
bool ShowInitOpenItems(Db& db, const QString& acct, const QString& cy, QWidget* parent);

// The entry window's, the ledger filter's and the template editor's
// business-number picker on the open set; `caption` is "：" followed by the
// account's full name, `key` the preset and, after a pick, the chosen line.
bool PickBusinessNumber(const QString& caption, voucher::OpenItemKey& key);

}  // namespace qb::contacts
