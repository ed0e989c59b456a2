#pragma once
// The split editors of the fixed assets, shared by the opening card, the
// change documents and the batch wizard: the using departments
// (dlgListFADept with dlgEditFADept), the depreciation expense and the
// impairment contra accounts (dlgListFAExpense with dlgEditFAExpense) and
// the currencies of an asset's value (dlgListFACy with dlgEditFACy).
//
// A caller hands its entries to the list, shows it and takes the rows back.
// There is no cancel: closing the list (its button, Esc or the close box)
// packs what the rows show, after the share question where the kind has
// one.  Rows change only through the one-entry editor.

#include "assets/asset_splits.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <vector>

namespace qb {
class Db;
class AmountBox;
}  // namespace qb

namespace qb::assets {

// The frame of the three lists: a read-only grid, the total, 增加... /
// 修改... / 删除 / 关闭.
class SplitListBase : public QDialog {
public:
    QTableWidget* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* deleteButton() const { return m_delete; }
    QLabel* totalLabel() const { return m_total; }
    bool readOnly() const { return m_readOnly; }
    // 关闭: true when the list closed.
    bool closeList();
    void add();
    void change();
    void remove();

protected:
    SplitListBase(Db& db, bool readOnly, const QString& name, const QString& title, const QStringList& headings,
                  QWidget* parent);
    void reject() override;
    void refreshState();
    virtual void refreshTotal() = 0;
    virtual bool confirmClose() = 0;
    virtual void pack() = 0;
    virtual void openEditor(int row) = 0;  // -1 adds
    virtual QString deleteQuestion() const = 0;
    virtual void rowRemoved(int) {}

    Db& m_db;
    QTableWidget* m_grid = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_readOnly = false;
};

// ---- departments ------------------------------------------------------------

class dlgListFADept : public SplitListBase {
public:
    // `depreciationOn`: the session's switch; off, shares are entered as 0
    // and closing asks nothing.
    dlgListFADept(Db& db, std::vector<DeptShare> rows, bool readOnly, bool depreciationOn, QWidget* parent = nullptr);
    // The rows as the list packed them when it closed.
    const std::vector<DeptShare>& rows() const { return m_rows; }
    bool depreciationOn() const { return m_depreciationOn; }
    // The editor's result: row -1 appends.
    void setRow(int row, const QString& code, const QString& rateText);
    // The sum of the shares column, by its leading numbers.
    double total() const;

private:
    void refreshTotal() override;
    bool confirmClose() override;
    void pack() override;
    void openEditor(int row) override;
    QString deleteQuestion() const override;

    std::vector<DeptShare> m_rows;
    bool m_depreciationOn = true;
};

class dlgEditFADept : public QDialog {
public:
    dlgEditFADept(Db& db, dlgListFADept& list, int row, QWidget* parent = nullptr);
    QComboBox* deptList() const { return m_dept; }
    QLineEdit* rateBox() const { return m_rate; }
    void ok();

private:
    Db& m_db;
    dlgListFADept& m_list;
    int m_row;
    QComboBox* m_dept = nullptr;
    QLineEdit* m_rate = nullptr;
};

// ---- expense and impairment contra accounts ----------------------------------

inline constexpr char kExpenseCaption[] = "固定资产折旧费用科目";
inline constexpr char kContraCaption[] = "减值准备对方科目";

class dlgListFAExpense : public SplitListBase {
public:
    // `contra`: the impairment contra accounts ("减值准备对方科目").
    dlgListFAExpense(Db& db, std::vector<AccountShare> rows, bool readOnly, bool contra, QWidget* parent = nullptr);
    const std::vector<AccountShare>& rows() const { return m_rows; }
    void setRow(int row, const AccountShare& share, const QString& rateText);
    QLabel* accountName() const { return m_acctName; }
    // The shares summed exactly, in hundred-thousandths.
    std::int64_t total() const;

private:
    void refreshTotal() override;
    bool confirmClose() override;
    void pack() override;
    void openEditor(int row) override;
    QString deleteQuestion() const override;
    void showAccountName();

    std::vector<AccountShare> m_rows;
    QLabel* m_acctName = nullptr;
};

class dlgEditFAExpense : public QDialog {
public:
    dlgEditFAExpense(Db& db, dlgListFAExpense& list, int row, QWidget* parent = nullptr);
    QLineEdit* accountBox() const { return m_acct; }
    QLineEdit* itemBox() const { return m_item; }
    QLineEdit* rateBox() const { return m_rate; }
    void ok();

private:
    void accountChanged();
    void lookUpItem();
    int accountClass(bool* exists = nullptr) const;

    Db& m_db;
    dlgListFAExpense& m_list;
    int m_row;
    QLineEdit* m_acct = nullptr;
    QLineEdit* m_item = nullptr;
    QLineEdit* m_rate = nullptr;
    QLabel* m_itemLabel = nullptr;
    QPushButton* m_lookItem = nullptr;
};

// ---- currencies ----------------------------------------------------------------

class dlgListFACy : public SplitListBase {
public:
    dlgListFACy(Db& db, std::vector<CurrencyShare> rows, bool readOnly, QWidget* parent = nullptr);
    const std::vector<CurrencyShare>& rows() const { return m_rows; }
    const std::vector<CurrencyShare>& shown() const { return m_shown; }
    void setRow(int row, const CurrencyShare& share);
    // The sum of the base amounts.
    Money total() const;

private:
    void refreshTotal() override;
    bool confirmClose() override { return true; }
    void pack() override;
    void openEditor(int row) override;
    QString deleteQuestion() const override;
    void rowRemoved(int row) override;

    std::vector<CurrencyShare> m_rows;
    std::vector<CurrencyShare> m_shown;
};

class dlgEditFACy : public QDialog {
public:
    dlgEditFACy(Db& db, dlgListFACy& list, int row, QWidget* parent = nullptr);
    QComboBox* currencyList() const { return m_cy; }
    QLineEdit* rateBox() const { return m_rate; }
    AmountBox* amountForBox() const { return m_amountFor; }
    AmountBox* amountBox() const { return m_amount; }
    void ok();

private:
    void currencyChosen();
    void recompute();
    bool isBase() const;

    Db& m_db;
    dlgListFACy& m_list;
    int m_row;
    QComboBox* m_cy = nullptr;
    QLineEdit* m_rate = nullptr;
    AmountBox* m_amountFor = nullptr;
    AmountBox* m_amount = nullptr;
    QLabel* m_rateLabel = nullptr;
    QLabel* m_forLabel = nullptr;
    QString m_oper;
    bool m_filling = false;
};

}  // namespace qb::assets
