#pragma once
// Matching detail accounts and items to a group organisation (the internal
// contacts the group report books under that organisation), and choosing the
// item classes whose items are matched one by one (frmSelectCls).

#include "exchange/group/group_matching.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::exchange::group {

class frmMatch : public QDialog {
    Q_OBJECT
public:
    explicit frmMatch(Db& db, QWidget* parent = nullptr);
    ~frmMatch() override;

    QComboBox* lstOrganisation() const { return m_org; }
    QComboBox* lstCategory() const { return m_category; }
    QComboBox* lstClass() const { return m_class; }
    QCheckBox* chkAccountsMatched() const { return m_accountsMatched; }
    QCheckBox* chkItemsMatched() const { return m_itemsMatched; }
    QTabWidget* pages() const { return m_tabs; }
    QTableWidget* accountGrid() const { return m_accounts; }
    QTableWidget* itemGrid() const { return m_items; }
    QPushButton* btnSave() const { return m_save; }
    QPushButton* btnSelectClasses() const { return m_selectClasses; }
    bool modified() const { return m_modified; }

    void refresh();
    void save();
    // Refills the item-class list ("所有类别" and the selected classes).
    void fillClasses();

private:
    void pageChanged(int page);
    // Saves the ticks of the accounts page or of the items page.
    void savePage(bool accountsPage);
    void cellChanged(QTableWidget* grid, int row, int column);
    void openClassSelection();
    void fillAccounts(const std::vector<MatchAccountRow>& rows);
    void fillItems(const std::vector<MatchItemRow>& rows, bool allClasses);
    bool hasTick(QTableWidget* grid) const;

    Db& m_db;
    QList<FrameworkEntry> m_orgs;
    bool m_modified = false;
    bool m_filling = false;
    int m_page = 0;
    QComboBox* m_org;
    QComboBox* m_category;
    QComboBox* m_class;
    QCheckBox* m_accountsMatched;
    QCheckBox* m_itemsMatched;
    QTabWidget* m_tabs;
    QTableWidget* m_accounts;
    QTableWidget* m_items;
    QPushButton* m_save;
    QPushButton* m_selectClasses;
};

class frmSelectCls : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectCls(Db& db, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    QPushButton* btnSave() const { return m_save; }
    void save();

private:
    void fill();
    Db& m_db;
    bool m_filling = false;
    QTableWidget* m_grid;
    QPushButton* m_save;
};

// Matching detail accounts to a detail account of the group's industry chart.
class frmMatchAcct : public QDialog {
    Q_OBJECT
public:
    explicit frmMatchAcct(Db& db, QWidget* parent = nullptr);
    ~frmMatchAcct() override;

    QComboBox* lstGroupClass() const { return m_groupClass; }
    QComboBox* lstGroupAccount() const { return m_groupAccount; }
    QComboBox* lstCategory() const { return m_category; }
    QCheckBox* chkMatched() const { return m_matched; }
    QTableWidget* grid() const { return m_grid; }
    QPushButton* btnSave() const { return m_save; }
    void refresh();
    void save();

private:
    void fillGroupAccounts();
    Db& m_db;
    QList<FrameworkEntry> m_accounts;
    bool m_filling = false;
    QComboBox* m_groupClass;
    QComboBox* m_groupAccount;
    QLabel* m_number;
    QComboBox* m_category;
    QCheckBox* m_matched;
    QTableWidget* m_grid;
    QPushButton* m_save;
};

// Whether the user is an administrator of the open set, the test of the
// group wizard and of every road to the matches; says so if not.
bool AskGroupAdministrator();

// For an administrator, frmMatchAcct when a template was received, else the
// refusal.
void OpenAccountMatching();

// The navigator's and the wizard's road: for an administrator, frmMatch when
// a template was received, else the refusal.
void OpenOrganisationMatching();

}  // namespace qb::exchange::group
