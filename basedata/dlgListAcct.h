#pragma once
// The chart-of-accounts list (caption "会计科目"): the account tree as the
// account picker shows it.  The tree opens positioned on the code in its tag;
// a confirmed choice sets the window's tag to "OK" and leaves the chosen code
// in the tag of the selected node.  增加, 修改 and 删除 maintain the chart
// (right "基础资料"), also while choosing.

#include "db/lookups.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb::basedata {

class dlgListAcct : public QDialog, public db::AccountListWindow {
    Q_OBJECT
public:
    explicit dlgListAcct(Db& db, QWidget* parent = nullptr);

    void setTreeTag(const QString& code) override;
    void showModal() override { exec(); }
    QString tag() const override { return m_tag; }
    QString selectedNodeTag() const override;

    QTreeWidget* lstAcct() const { return m_tree; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnModify() const { return m_modify; }
    QPushButton* btnDelete() const { return m_delete; }
    // "预算(&B)...": shown only while the budget window is installed.
    QPushButton* btnBudget() const { return m_budget; }
    // "合法性(&K)...": the counter-account restrictions (dlgAcctCheck).
    QPushButton* btnAcctCheck() const { return m_acctCheck; }
    // "打印(&P)...": the chart as a printable list (dlgPrintAcct).
    QPushButton* btnPrint() const { return m_print; }

    // 增加, 修改, 删除 of the selected account.
    void addAccount();
    void modifyAccount();
    void deleteAccount();
    // 预算 of the selected account (log "D003006").
    void budgetAccount();
    // The code a node stands for.
    static QString nodeTag(const QTreeWidgetItem* node);

private:
    void load(Db& db);
    // Reads the chart again and stands on the code.
    void reload(const QString& code);
    void confirm();

    Db& m_db;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_budget = nullptr;
    QPushButton* m_acctCheck = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_tag;
};

// The budget window of an account (it belongs to a later module, which
// installs it at start-up); without it the chart shows no budget button.
using AccountBudgetWindow = std::function<void(Db& db, const QString& account, QWidget* parent)>;
void SetAccountBudgetWindow(AccountBudgetWindow window);

}  // namespace qb::basedata
