#pragma once
// A set made the way the opening tests need it: CreateAccountSet with the
// enterprise chart, a real logon, the midyear fixture's currency, items and
// accounts (tests/support/midyear_set.h), and two accounts of goods kept in
// all currencies with quantities.  With the readers the tests compare: the
// quantity page, the quantity general ledger and the detail ledger's opening.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "books/quantity/qty_general_ledger.h"
#include "books/quantity/qty_subledger.h"
#include "db/scratch_db.h"

#include <QFile>
#include <gtest/gtest.h>
#include <string>

namespace qb::test {

class OpeningSetFixture : public AdminFixture {
protected:
    using K = opening::InitPageKind;

    // A set of 企业会计准则 with its preset chart, started in `period` of 2024,
    // the midyear fixture's currency, items and accounts, and:
    //   140501 kept in all currencies with quantities (件), no items;
    //   140502 kept in all currencies with quantities, by department.
    // `useMode` 3 uses the business module beside the accounts: the preset
    // stock accounts (14xx) are inventory accounts then.
    bool make(int period, int useMode = 1) {
        modules::RegisterModules();
        if (db::CurrentDb())
            admin::DetachAccountSet();
        admin::NewAccountSetPlan plan;
        plan.company = midyear::U("数量公司");
        plan.companyType = 0;
        plan.presetChart = -1;
        plan.baseCyID = QStringLiteral("RMB");
        plan.baseCyName = midyear::U("人民币");
        plan.codeLevels = 3;
        plan.levelLengths = {4, 2, 2};
        plan.startYear = 2024;
        plan.startPeriod = period;
        plan.useMode = useMode;
        const QString file = path(QStringLiteral("qty%1_%2.AIS").arg(period).arg(useMode));
        QFile::remove(file);
        if (!midyear::Must(admin::CreateAccountSetAsManager(*admin::ManagerDb(), file, plan), "the creation") ||
            !midyear::LogOnAndOpen(file))
            return false;
        db = db::CurrentDb();
        this->period = period;
        const auto allCurrencies = [](basedata::AccountRecord& r) {
            r.forCy = QStringLiteral("*");
            r.qtyAux = true;
            r.qtyUnit = midyear::U("件");
        };
        return midyear::BuildChart(*db) && midyear::AddChartAccount(*db, "140501", "甲商品", allCurrencies) &&
               midyear::AddChartAccount(*db, "140502", "乙商品", [&](basedata::AccountRecord& r) {
                   allCurrencies(r);
                   r.classId = 2;
               });
    }
    bool later() const { return period > 1; }

    // The quantity page's figures of the account: "debit/credit/balance".
    std::string quantityPage(const QString& acct) {
        const opening::InitPage page = opening::RefreshInitPage(*db, {K::Quantity});
        for (const opening::InitPageRow& r : page.rows)
            if (r.key.acct == acct)
                return QStringLiteral("%1/%2/%3")
                    .arg(r.row.v[opening::kDebitFor].toDouble())
                    .arg(r.row.v[opening::kCreditFor].toDouble())
                    .arg(r.row.v[opening::kBalFor].toDouble())
                    .toStdString();
        return "no row";
    }
    // The quantity general ledger of periods from-to with items: per row
    // "acct/obj begin,debit,credit,end", joined by " | ".
    std::string quantityLedger(int from, int to) {
        books::QtyGeneralLedgerSettings s;
        s.startPeriod = from;
        s.endPeriod = to;
        s.acctFrom = QStringLiteral("1405");
        s.acctTo = QStringLiteral("1405");
        s.showItems = true;
        books::QtyGeneralLedger book;
        EXPECT_TRUE(book.query(*db, s));
        QStringList out;
        for (int i = 0; i < book.rowCount(); ++i) {
            const QStringList c = book.cells(i);
            out << QStringLiteral("%1/%2 %3,%4,%5,%6").arg(c[0], c[2], c[6], c[9], c[11], c[18]);
        }
        return out.join(QStringLiteral(" | ")).toStdString();
    }
    // The detail ledger's opening line of the account page of the first
    // period of use: its quantity.
    double detailOpening(const QString& acct) {
        const QString clean = path(QStringLiteral("scratch%1.bak").arg(++scratchRuns));
        EXPECT_TRUE(db::BuildScratchCleanCopy(clean).ok());
        auto scratch = Db::open(clean);
        EXPECT_TRUE(scratch.ok());
        if (!scratch)
            return -1;
        books::QtySubLedgerFilter f;
        f.startPeriod = f.endPeriod = period;
        f.acctFrom = f.acctTo = acct;
        books::QtySubLedgerGenerator generator(*db, **scratch, 3);
        EXPECT_FALSE(generator.run(f).failed);
        auto v = (*scratch)->scalar("SELECT FBalQty FROM GLQtySubLdg WHERE FUID = 3 ORDER BY FRID LIMIT 1");
        return v && !v->isEmpty() ? v->toDouble() : -1;
    }

    Db* db = nullptr;
    int period = 1;
    int scratchRuns = 0;
};

}  // namespace qb::test
