#pragma once
// 初始数据录入: the opening data of an account set not yet enabled.  A
// page list chooses what the entry grid shows: the balances of one currency
// (typed here), the combined balances, the quantities, the opening trial
// balance, the item summary, the fixed assets and one page per inventory
// account.  Every finished cell edit is stored at once through
// SumInitParentRows (under the key lock); the window writes nothing else.

#include "period/init_cell_store.h"
#include "period/init_page.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace qb {
class EntryGrid;
}

namespace qb::period {

// 科目查找: an account code (with a history of the last searches).
class dlgFindInitAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgFindInitAcct(Db& db, QWidget* parent = nullptr);
    QString account() const;
    void accept() override;

private:
    Db& m_db;
    QComboBox* m_acct;
};

// 科目过滤: a range of account codes, either end may be blank.
class dlgFilterInitAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgFilterInitAcct(Db& db, QWidget* parent = nullptr);
    QString startAcct() const;
    QString endAcct() const;
    void accept() override;

private:
    Db& m_db;
    QLineEdit* m_start;
    QLineEdit* m_end;
};

class frmInitData : public QWidget {
    Q_OBJECT
public:
    explicit frmInitData(Db& db, QWidget* parent = nullptr);
    ~frmInitData() override;

    // The kind of the shown page.
    InitPageKind iCategory() const { return m_request.kind; }
    const InitPage& page() const { return m_page; }
    EntryGrid* grid() const { return m_grid; }
    QComboBox* pageList() const { return m_pages; }

    // Rebuilds the opening balances when they are flagged (under the key
    // lock), fills the page list and shows the page shown before.
    void RefreshPageList();
    // The first entry of the kind and key; -1 when none.
    int FindPageIndex(InitPageKind kind, const QString& key) const;
    QString PageKey(int index) const;
    // Shows the page of the list entry (what choosing it in the list does).
    void showPage(int index);
    // Commits the edit in progress, reads the shown page again and makes the
    // active cell active again.
    void RefreshInitPage();
    // Stores the cell as a finished edit does.
    void storeCell(int row, int col);
    // Moves to the account row of `code` on the shown page; tells the user
    // when the page has none.
    bool findAccount(const QString& code);
    // The window's account-code range; shows the page again.
    void setAccountRange(const QString& from, const QString& to);
    // 刷新并汇总: stores the active cell, rebuilds the balances and the page.
    void refreshAndSum();
    bool autoRefresh() const { return m_autoRefresh; }
    bool closeAtActivation() const { return m_closeAtActivation; }
    // 关闭: the window (and its document sub-window in the frame).
    void closeWindow();

protected:
    bool event(QEvent* e) override;

private:
    void pageChosen(int index);
    int provideRows(int first, int count, bool& atEnd);
    void applyRows(int first, const std::vector<InitGridRow>& rows);
    std::vector<InitGridRow> trialRows(int first, int count) const;
    std::vector<InitGridRow> inventoryRows(int first, int count) const;
    void setUpColumns();
    void editModeChanged(int row, int col, bool editing, bool changed);
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void enterNext();
    void doubleClicked(int row, int col);
    void showRowStatus(int row);
    void showStatusLine();
    void rereadRows(const QStringList& accounts);
    void runFind();
    void runFilter();
    void updateTools();
    QString accountRowCaption(int row) const;

    Db& m_db;
    InitPageRequest m_request;
    InitPage m_page;
    bool m_autoBalDC = false;
    QComboBox* m_pages = nullptr;
    QComboBox* m_stock = nullptr;
    QLabel* m_stockLabel = nullptr;
    EntryGrid* m_grid = nullptr;
    QLabel* m_msg = nullptr;
    QToolBar* m_bar = nullptr;
    QAction* m_find = nullptr;
    QAction* m_filter = nullptr;
    QAction* m_refreshAndSum = nullptr;
    QAction* m_autoRefreshAction = nullptr;
    dlgFindInitAcct* m_findDlg = nullptr;
    dlgFilterInitAcct* m_filterDlg = nullptr;
    // The remembered active cell of each page (kind and key).
    QHash<QString, QPair<int, int>> m_cells;
    bool m_filling = false;
    bool m_autoRefresh = false;
    bool m_ancestorChanged = false;
    bool m_closeAtActivation = false;
};

// 初始数据录入 from the navigator: the window while the set is not enabled.
void OpenInitialData();
// Registers 初始数据录入 with the navigator.
void RegisterInitDataCommands();

}  // namespace qb::period
