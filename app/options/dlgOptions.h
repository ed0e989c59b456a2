#pragma once
// The account-set options dialog "账套选项": the fixed set-up of the open
// set, the parameters that may change while its books are in use, and the
// voucher-group, settlement, consolidation and stock-location lists.
// Nothing is written before "确定" except stock locations.

#include "app/options/options_cashier.h"
#include "app/options/options_lists.h"
#include "app/options/options_values.h"
#include "platform/qt_fwd.h"
#include "voucher/voucher_group_edit.h"

#include <QDialog>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::app {

class dlgOptions : public QDialog {
    Q_OBJECT
public:
    explicit dlgOptions(Db& db, QWidget* parent = nullptr);

    // Controls by their names, for tests.
    QTabWidget* tabs() const { return m_tabs; }
    template <typename T>
    T* control(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }
    const voucher::VoucherGroupList& voucherGroups() const { return m_groups; }

    void btnAddGroup_Click();
    void btnModifyGroup_Click();
    void btnDelGroup_Click();
    void moveGroup(int step);
    void btnAddSettle_Click();
    void btnDelSettle_Click();
    void btnRecvTemplate_Click();
    void btnAddStock_Click();
    void btnRenameStock_Click();
    void btnDelStock_Click();
    void btnOK_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An account box of the purchase-sales-inventory page with its look-up
    // button, and the item box of the account's class beside it.
    struct ItemAccountBoxes {
        QLineEdit* account = nullptr;
        QLabel* itemLabel = nullptr;
        QLineEdit* item = nullptr;
        QPushButton* itemButton = nullptr;
        std::int32_t itemClass = 0;  // 0: the account has no class
    };

    void buildPages();
    QWidget* buildPurchasePage();
    QGroupBox* itemAccountFrame(const char* title, const char* accountCaption, const char* stem,
                                ItemAccountBoxes& boxes);
    void itemAccountChanged(ItemAccountBoxes& boxes);
    void pickAccountInto(QLineEdit* box);
    void pickItemInto(const ItemAccountBoxes& boxes);
    void checkTaxRate();
    void load();
    void ApplyOptionRights();
    void fillGroupList();
    void updateGroupButtons();
    void fillChequeCombo();
    void RefreshConsolidationPage();
    void applyAttendCs();
    void fillStockList(int select);
    OptionValues readValues() const;
    YearPeriod enteredCashierStart() const;

    Db& m_db;
    bool m_right = false;
    QTabWidget* m_tabs = nullptr;
    // Voucher options.
    QLineEdit* m_company = nullptr;
    QCheckBox *m_checkVch = nullptr, *m_groupVch = nullptr, *m_modifyVchNum = nullptr,
              *m_converseCal = nullptr, *m_autoNum = nullptr, *m_symmetry = nullptr,
              *m_singleEntry = nullptr, *m_addAfterSave = nullptr, *m_helperCode = nullptr,
              *m_ctVch = nullptr, *m_allowModifyIC = nullptr, *m_warningNegPrice = nullptr,
              *m_autoPost = nullptr, *m_acctAlert = nullptr;
    // Books.
    QCheckBox* m_printJnl = nullptr;
    QRadioButton *m_autoBalDC = nullptr, *m_acctBalDC = nullptr;
    QButtonGroup* m_sort = nullptr;
    // Tax and bank.
    QLineEdit *m_tax = nullptr, *m_bank = nullptr, *m_address = nullptr, *m_phone = nullptr;
    QRadioButton *m_bankCheck = nullptr, *m_notBankCheck = nullptr;
    QLineEdit *m_startYear = nullptr, *m_startPeriod = nullptr;
    YearPeriod m_loadedStart;
    bool m_storedBankCheck = false;
    // Voucher groups.
    QListWidget* m_groupList = nullptr;
    QPushButton *m_addGroup = nullptr, *m_modifyGroup = nullptr, *m_delGroup = nullptr,
                *m_moveUp = nullptr, *m_moveDown = nullptr;
    voucher::VoucherGroupList m_groups;
    std::vector<voucher::VoucherGroup> m_loadedGroups;
    // Settlement methods.
    QListWidget* m_settles = nullptr;
    QLineEdit* m_newSettle = nullptr;
    QPushButton *m_addSettle = nullptr, *m_delSettle = nullptr;
    QComboBox* m_cheque = nullptr;
    QString m_settleMark;
    // Consolidation.
    QCheckBox* m_attendCs = nullptr;
    QGroupBox* m_csFrame = nullptr;
    QComboBox *m_csPeriod = nullptr, *m_csCompany = nullptr;
    QLabel *m_csCaption = nullptr, *m_csCycleLabel = nullptr, *m_csCompanyLabel = nullptr;
    QPushButton* m_recvTemplate = nullptr;
    bool m_csEnabled = false;
    // Purchase-sales-inventory.
    QCheckBox *m_useGXC = nullptr, *m_itemIterant = nullptr;
    QWidget* m_gxcPanel = nullptr;
    QLineEdit *m_taxRate = nullptr, *m_stockName = nullptr;
    ItemAccountBoxes m_tempStore, m_dcapl;
    QListWidget* m_stock = nullptr;
    QPushButton *m_addStock = nullptr, *m_renameStock = nullptr, *m_delStock = nullptr;
    std::vector<StockLocation> m_stocks;
    // Buttons.
    QPushButton *m_ok = nullptr, *m_cancel = nullptr, *m_advance = nullptr;
};

// Shows the options dialog of the open account set modally.
void OpenAccountSetOptions();

}  // namespace qb::app
