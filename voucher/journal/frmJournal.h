#pragma once
// The voucher journal "会计分录序时簿": the vouchers the filter dialog
// chose, entry by entry, in a virtual ledger grid (journal_selection.h
// builds the list), with the commands on single vouchers and the batch
// check.  One journal at a time; a document window of the frame.
//
// The window's Tag is "VchEntry" (unposted vouchers listed, editing allowed)
// or "VchView" (posted ones listed, or a posted voucher is the current
// row).  Hidden buttons let others drive it: btnRefresh rebuilds at once,
// btnDelayRefresh at the next activation (RefreshWindowByTag), and btnNav
// answers the entry window's "First"/"Prev"/"Next"/"Last" in its own Tag
// with "OK" (VoucherToOpen then names the voucher), "EOF" or "BOF".

#include "common/child_commands.h"
#include "common/product.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "platform/qt_fwd.h"
#include "voucher/journal/journal_conditions.h"
#include "voucher/journal/journal_selection.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

namespace qb {
class CommandBar;
class Db;
class Query;
class LedgerGrid;
}  // namespace qb

namespace qb::voucher {

class dlgFindVch;
class JournalTools;

inline constexpr char kJournalCaption[] = "会计分录序时簿";
inline constexpr char kJournalLayoutId[] = "Journal";
inline constexpr char kJournalHeading[] =
    "期间||||过账|审核|作废|日期|凭证字号|摘要|科目代码|科目名称|往来单位|部门|职员|自定义项目|业务编号|币别|汇率|"
    "原币金额|借方金额|贷方金额|制单人|审核人|过账人|结算方式|结算号|结算日期|数量|单价|附件数|";
inline constexpr char kTooManyRowsText[] = "凭证张数太多，系统无法显示！请重新设置过滤条件！";
// After the voucher count when ESC stopped the selection.
inline constexpr char kCancelledListText[] = "（已按ESC中断，只列出部分凭证）";
inline constexpr char kBadQueryText[] =
    "查询包含有保留字符(如“ '”)或不合理的条件子句，请检查并重新设置查询条件。";
// A failure of the database while the list is selected, other than a lock
// or a duplicate key.
inline constexpr char kJournalUnknownErrorText[] =
    "发生未知错误，系统将当前操作被取消。请与" QB_PRODUCT_NAME "联系！";

// How the journal opens a voucher in the entry window: VoucherToOpen names
// it (mode and key); the call is modal.  `navButton` is the journal's btnNav,
// through which the entry window steps through the list.  Until an opener is
// installed the commands that open vouchers are hidden.
using JournalVoucherOpener = std::function<void(QPushButton* navButton)>;
JournalVoucherOpener InstallJournalVoucherOpener(JournalVoucherOpener opener);

class frmJournal : public QWidget, public common::ChildCommands, public common::LedgerWindow {
    Q_OBJECT
public:
    explicit frmJournal(Db& db, QWidget* parent = nullptr);
    ~frmJournal() override;

    // The filter before the first build (the voucher menu's road): caption
    // "凭证过滤", both frames shown; mode 1 (checking) presets "未审核".
    // True, with the list built, when the dialog was left with "确定".
    bool runOpeningFilter(int mode);
    void BuildVoucherJournal();
    // Runs a command by tool name; false for an unknown or disabled one.
    bool runCommand(const QString& tool);
    // An item of a module submenu of 查看(&V): runs the navigator's command
    // of that name; false when the program does not offer it now.
    bool runModuleCommand(const QString& name);
    // btnNav's protocol: the answer that the button's Tag receives.
    QString navigate(const QString& direction);

    dlgFindVch& filterDialog() { return *m_filter; }
    LedgerGrid& grid() { return *ldg; }
    QString tag() const;
    bool listEmpty() const { return m_listEmpty; }
    int voucherCount() const { return m_voucherCount; }
    std::int32_t journalKey() const { return m_key; }
    int sortOrder() const { return m_sortOrder; }
    void setSortOrder(int order) { m_sortOrder = order; }
    const std::vector<JournalRow>& rowEntryIds() const { return m_rows; }
    // The current row's voucher (period, group, number); nullopt without one.
    std::optional<JournalVoucherKey> currentVoucher() const;
    CommandBar* bar() { return m_bar; }
    // Find, clipboard, print, export and voucher font tools.
    JournalTools* tools() { return m_tools.get(); }
    QLabel* voucherCountLabel() { return lblVchCount; }
    // The 31 cells and back colour of a grid row (row 1 the heading).
    QString rowText(int row, QColor* back = nullptr);

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    // The journal's own tool bar carries 过滤, so the frame's filter button
    // stays hidden while it is active.
    bool offersFilter() const override { return false; }
    // LedgerWindow
    LedgerGrid& ledgerGrid() override { return *ldg; }
    common::LedgerPageSettings& ledgerPageSettings() override { return m_page; }
    QString printKey() const override { return objectName() + windowTitle(); }
    QString exportTitle() const override { return QString::fromUtf8(kJournalCaption); }
    void resetColumnWidths() override;
    void saveLedgerLayout() override;
    // The journal's own export layout (27 columns).
    void describeExport(common::ExpData& exp) override;
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setColumnFormats();
    // 科目名称 widened, never narrowed, to the longest account name the
    // list shows: the grid widens only the columns of numbers by itself.
    void fitAccountNameColumn();
    void addModuleMenus();
    void updateModuleMenus();
    void currentRowChanged();
    void updateTools();
    void activated();
    void openVoucher(int mode, const QString& functionId, bool needsRow);
    void openVoucher(int mode, const char* functionId, bool needsRow);
    void modify();
    void checkOne();
    void deleteVoucher();
    void restoreVoided();
    void viewDetail();
    void batchCheck(bool check);
    void filter();
    void sort();
    void setTag(const QString& tag);
    // "(" + the current period's range + ")" beside the count, for a set
    // whose periods are not calendar months, while the journal views.
    void updateDateRangeCaption();
    int dataRow(int row) const { return row - 2; }  // 0-based index of a body row
    struct RowRecord;
    bool readRow(int index, RowRecord& out);

    Db& m_db;
    dlgFindVch* m_filter = nullptr;
    LedgerGrid* ldg = nullptr;
    CommandBar* m_bar = nullptr;
    QLabel* lblVchCount = nullptr;
    QLabel* lblDateRange = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnDelayRefresh = nullptr;
    QPushButton* btnNav = nullptr;
    common::LedgerPageSettings m_page;

    std::int32_t m_key = -1;
    // The filter last confirmed: its rows and its posting and checking
    // choices.  Every build reads these, never the dialog, which holds what
    // a cancelled filter was left with.
    ConditionRows m_conditions;
    int m_postOption = PostFilter::Unposted;
    int m_checkOption = CheckFilter::All;
    bool m_pendingConditions = true;
    int m_sortOrder = SortOrder::ByGroupAndNumber;
    std::vector<JournalRow> m_rows;
    bool m_listEmpty = true;
    int m_voucherCount = 0;
    QString m_buildMode = QStringLiteral("VchEntry");
    QString m_baseCurrency;
    QStringList m_currencies;
    QHash<QString, QString> m_accountNames;
    QHash<QString, QString> m_itemNames;
    std::unique_ptr<Query> m_rowQuery;
    std::unique_ptr<JournalTools> m_tools;
    bool m_saved = false;
    bool m_connected = false;
};

}  // namespace qb::voucher
