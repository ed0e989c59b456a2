#pragma once
// An account set for the report answers, made the way the program makes
// one: CreateAccountSet (enterprise chart, codes 4/2/2, RMB) starting in
// period 12 of 2023, created by the manager database's "Manager", who then
// logs on and opens it.  Entries come in through the entry import (as
// `qbtool import-entries` does) or the voucher store, and are posted by the
// posting run (`qbtool post`); the year-end and period closes are the
// program's own.
//
// After SetUp (current: 2024 period 1, report lookups open):
//   2023 period 12: 1001 debit 800, 220201 credit 500, 220202 credit 300,
//                   posted, then the year closed;
//   2024 period 1:  customers 001 100 and 002 50 on 1122 against 6001 150;
//                   660201 debit 200 against 1001; posted.
// Customers 001 to 003 exist; 1122 keeps customers.

#include "basedata/account_maintenance.h"
#include "platform/spreadsheet/sheet_requests.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/store/voucher_record.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace qb::test {

class FormulaFixture : public AdminFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Imports "period,group,num,entry,date,account,debit,credit,summary"
    // lines as unposted vouchers.
    void importEntries(const QStringList& lines);
    // Saves one voucher through the voucher store (typed number).
    void saveVoucher(int period, int number, std::vector<voucher::VoucherEntry> entries, int day = 15);
    static voucher::VoucherEntry entry(const QString& account, double debit, double credit);
    static voucher::VoucherEntry customerEntry(const QString& account, const QString& customer, double debit,
                                               double credit);
    // The posting run of the current period.
    void post();
    // The period close (every question answered Yes).
    void closePeriod();

    // The account changed as the account editor stores a change.
    void changeAccount(const QString& account, const std::function<void(basedata::AccountRecord&)>& edit);
    // The account keeps customers.
    void keepCustomers(const QString& account);
    // A customer, as the customer editor stores it.
    void addCustomer(const QString& code, const QString& name);

    // An account-formula request answered with the report period.
    struct Answer {
        int error = 0;
        double value = 0;
        spreadsheet::AcctDataRequest request;
    };
    Answer ask(const QString& accountText, const QString& type, int year = 0, int from = 0, int to = 32767,
               const QString& currency = {}, int basePeriod = 1, bool simulate = false);

    Db* db = nullptr;
    QString file;
};

}  // namespace qb::test
