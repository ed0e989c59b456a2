#pragma once
// Two dialogs of the account-set creation.  dlgInitAcct (预设科目表) shows
// the preset chart of accounts an industry gives a new set, by account
// class.  dlgCorrectSpecAcct (订正特别科目) corrects the special accounts
// (cash, bank, fixed assets, depreciation, current-year profit, impairment)
// when the proposed ones would not do: every one but the impairment account
// must be given, of the first level, and in the chart the new set receives.

#include "admin/create_account_set.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb {
class Db;
}

namespace qb::admin {

class dlgInitAcct : public QDialog {
    Q_OBJECT
public:
    // The preset chart of the industry `coType` of the manager database.
    dlgInitAcct(Db& manager, int coType, const QString& industryName, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return m_tree; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill(Db& manager, int coType);
    QTreeWidget* m_tree = nullptr;
};

// Whether the code exists in the chart the new set receives.
using SpecialAccountLookup = std::function<bool(const QString& code)>;

// The first of the five required special accounts that fails (empty, not of
// the first-level length, or unknown to `exists`; an empty lookup knows
// every code): its message, and its position 0..4 in `box`.  Empty when all
// pass; the impairment account is not tested.
QString SpecialAccountProblem(const SpecialAccounts& accounts, int firstLevelLength,
                              const SpecialAccountLookup& exists, int* box = nullptr);

class dlgCorrectSpecAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgCorrectSpecAcct(QWidget* parent = nullptr);

    void setAccounts(const SpecialAccounts& accounts);
    SpecialAccounts accounts() const;
    // "OK" after 确定 passed the checks, else empty.
    QString tag() const { return m_tag; }

    QLineEdit* txtCashAc = nullptr;
    QLineEdit* txtBankAc = nullptr;
    QLineEdit* txtAssetAc = nullptr;
    QLineEdit* txtDeprAc = nullptr;
    QLineEdit* txtEarnAc = nullptr;
    QLineEdit* txtDevalueAc = nullptr;
    int m_lAccLen1 = 4;
    SpecialAccountLookup accountExists;

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_tag;
};

// The creation's correction of the special accounts (CreationContext::
// correctSpecialAccounts): a proposal that passes the checks is kept
// without a word; otherwise the dialog shows it for correction.  The codes
// are looked up in the industry's preset chart (`coType` of the manager
// database); coType 0 (no preset chart: the set's chart is made from these
// codes) knows every code.
std::function<bool(SpecialAccounts&, int)> SpecialAccountCorrection(Db* manager, int coType);

}  // namespace qb::admin
