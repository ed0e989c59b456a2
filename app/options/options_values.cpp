/*
 * Moves the dialog's plain values between the OptionValues struct and the preferences and options
 * of the account set, and prepares the read-only texts shown beside them. LoadOptionValues and
 * SaveOptionValues are counterparts: a value added to one needs its line in the other, with the
 * same index. Saving opens no transaction of its own and relies on the caller to undo a partial
 * write. The remaining functions work out text limits, account classes and display strings.
 */
#include "app/options/options_values.h"

#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::app {

namespace {

const db::Option<bool> kAutoPost{"GL_AutoPost"};
const db::Option<int> kWarningNegPrice{"GL_VouchWarningNegPrice"};
const db::Option<int> kEntrySort{"GL_EntrySortOnSubLdg"};

bool prefBool(int index) { return db::GetPref(index).toBool(); }
QString prefText(int index) { return db::GetPref(index).toText(); }
// The stored yes/no value of a check box saved as its value 1 or 0.
Value box(bool ticked) { return Value(ticked ? 1 : 0); }

}  // namespace

OptionValues LoadOptionValues() {
    OptionValues v;
    v.company = prefText(2);
    v.checkVch = prefBool(41);
    v.groupVch = prefBool(40);
    v.modifyVchNum = prefBool(47);
    v.converseCal = prefBool(66);
    v.autoNum = prefBool(67);
    v.symmetry = prefBool(52);
    v.singleEntry = prefBool(70);
    // Counts as ticked if the stored value reads as a nonzero number or as true.
    v.addAfterSave = db::GetPref(61).toInt() != 0 || prefBool(61);
    v.helperCode = prefBool(74);
    v.ctVch = prefBool(72);
    v.allowModifyICbillVch = prefBool(75);
    // Only 1 means on; any other stored number shows the box unticked.
    v.warningNegPrice = kWarningNegPrice.get() == 1;
    // Depends on checkVch, read above: while vouchers must be checked, automatic posting is shown
    // as off. SaveOptionValues applies the same rule.
    v.autoPost = kAutoPost.get() && !v.checkVch;
    v.printJnl = prefBool(64);
    v.autoBalDC = prefBool(48);
    v.entrySort = kEntrySort.get();
    // A sort outside 1 to 4 falls back to 0, so a stored 7 loads as 0.
    if (v.entrySort < 1 || v.entrySort > 4)
        v.entrySort = 0;
    v.tax = prefText(56);
    v.bank = prefText(57);
    v.address = prefText(54);
    v.phone = prefText(55);
    v.bankCheck = prefBool(45);
    v.useGXC = db::GetPref(96).toInt() != 0;
    v.taxRate = db::GetPref(58).toDouble();
    v.tempStoreAcct = prefText(33);
    v.tempStoreObj = prefText(34);
    v.dcaplAcct = prefText(35);
    v.dcaplObj = prefText(36);
    v.itemIterant = prefBool(92);
    return v;
}

Result<void> SaveOptionValues(Db& db, const OptionValues& v, const std::optional<QDate>& bankStatement) {
    const QString logId = QStringLiteral("D001000");
    db::WriteLog(db, logId, db::LogState::Started);
    // The first refused write ends the save (SetPref or SetOption has shown
    // it); the caller's transaction then takes back everything written.  A
    // field the account set's layout lacks (older sets have no FUseGXC, for
    // one) and an option it does not carry are skipped without an error box.
    bool failed = false;
    // After the first failure the later calls do nothing, which lets the long list below run
    // without a test after each line. An unknown index is skipped like a missing column and does
    // not count as a failure.
    const auto setPref = [&](int index, const Value& value) {
        if (failed)
            return;
        const db::PrefField* f = db::FindPrefField(index);
        if (f && db.columnExists(QStringLiteral("GLPref"), QString::fromLatin1(f->column)))
            failed = !db::SetPref(index, value);
    };
    const auto setOption = [&](const auto& option, const auto& value) {
        // A refused option counts as a failure only if a stored text can be read for it; an empty
        // one is taken to mean that the set does not carry the option.
        if (!failed && !option.set(value))
            failed = !db::GetOption(QString::fromLatin1(option.name)).isEmpty();
    };
    setPref(2, v.company);
    setPref(41, v.checkVch);
    setPref(40, v.groupVch);
    setPref(48, v.autoBalDC);
    setPref(66, v.converseCal);
    setPref(67, v.autoNum);
    // The sort is stored twice, and both must agree. A sort of 1 writes true here and 1 in the
    // option; a sort of 3 writes false and 3.
    setPref(51, v.entrySort == 1);
    setOption(kEntrySort, v.entrySort);
    setOption(kWarningNegPrice, v.warningNegPrice ? 1 : 0);
    setPref(64, v.printJnl);
    setPref(45, v.bankCheck);
    // Without a date the stored cashier start stays as it is.
    if (bankStatement)
        setPref(46, *bankStatement);
    setPref(74, v.helperCode);
    setPref(75, v.allowModifyICbillVch);
    setPref(47, box(v.modifyVchNum));
    setPref(52, box(v.symmetry));
    setPref(61, box(v.addAfterSave));
    setPref(56, v.tax);
    setPref(54, v.address);
    setPref(55, v.phone);
    setPref(57, v.bank);
    setPref(72, v.ctVch);
    setPref(58, v.taxRate);
    setPref(92, v.itemIterant);
    setPref(33, v.tempStoreAcct);
    setPref(34, v.tempStoreObj);
    setPref(35, v.dcaplAcct);
    setPref(36, v.dcaplObj);
    setPref(96, box(v.useGXC));
    setPref(70, box(v.singleEntry));
    // With both boxes ticked false is stored, because the voucher check wins.
    setOption(kAutoPost, v.autoPost && !v.checkVch);
    if (failed)
        return ReportedOptionWriteError();
    // Reached only when no write failed; after a failure the log has the start entry at most.
    db::WriteLog(db, logId, db::LogState::Succeeded);
    return {};
}

// Takes its text from the current error, so it must be called before anything clears or replaces
// that error.
Error ReportedOptionWriteError() {
    return Error{kOptionWriteReported, CurrentError().text};
}

// Returns the smaller of the design limit and the column's width: 40 and 30 give 30. A design
// limit of 0 or less means none was set, and the width alone counts.
int ColumnTextLimit(Db& db, const QString& table, const QString& column, int designLimit) {
    const auto info = db.columnInfo(table, column);
    ClearCurrentError();  // a missing table or column leaves the design limit
    if (!info || info->textWidth <= 0)
        return designLimit;
    return designLimit > 0 ? std::min(designLimit, info->textWidth) : info->textWidth;
}

// An index without a known field has no column to measure and keeps the design limit.
int PrefTextLimit(Db& db, int index, int designLimit) {
    const db::PrefField* f = db::FindPrefField(index);
    return f ? ColumnTextLimit(db, QStringLiteral("GLPref"), QString::fromLatin1(f->column), designLimit)
             : designLimit;
}

QString CodeStructureText(const std::array<int, 6>& lengths, int levels) {
    // Keeps the index within the six lengths.
    levels = std::clamp(levels, 0, 6);
    if (levels == 0)
        return QString();
    QStringList parts;
    // The lengths are running totals, so each level after the first is a difference. Lengths 4, 6,
    // 8 at three levels give "4 - 2 - 2  (8)", with the full length in brackets.
    for (int i = 0; i < levels; ++i)
        parts << QString::number(i == 0 ? lengths[0] : lengths[size_t(i)] - lengths[size_t(i - 1)]);
    return parts.join(QStringLiteral(" - ")) + QStringLiteral("  (") +
           QString::number(lengths[size_t(levels - 1)]) + QLatin1Char(')');
}

// Returns 0 for an unknown account, a failed query and a missing class. Class 1 also becomes 0, so
// callers see it as an account without a class.
std::int32_t PurchaseAccountClass(Db& db, const QString& accountCode) {
    auto cls = db.scalar(QStringLiteral("SELECT FClsID FROM GLAcct WHERE FAcctID = ?"),
                         {Value(accountCode.trimmed())});
    if (!cls || cls->isMissing())
        return 0;
    const std::int64_t id = cls->toInt();
    return id == 1 ? 0 : std::int32_t(id);
}

// Both ends are allowed: 100 passes and 100.5 does not. Empty text converts to 0 and passes.
bool TaxRateInRange(const QString& text) {
    const double rate = text.trimmed().toDouble();
    return rate >= 0 && rate <= 100;
}

OptionDisplay LoadOptionDisplay(Db& db, const common::AppSession& session) {
    OptionDisplay d;
    auto cy = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {db::GetPref(19)});
    if (cy.ok() && !cy->isMissing())
        d.baseCurrency = cy->toText();
    d.codeLevels = QString::number(session.codeLevels);
    d.codeStructure = CodeStructureText(session.codeLengths, session.codeLevels);

    const int mode = int(db::GetPref(7).toInt());
    // In mode 1 the year starts on the first day of period 1 in GLPeriod, and the text stays empty
    // if no valid date is found. Other modes take month and day from preferences 10 and 11.
    if (mode == 1) {
        auto start = db.scalar(QStringLiteral("SELECT FStartDate FROM GLPeriod WHERE FPeriod = 1"));
        if (start.ok() && start->toDate().isValid()) {
            const QDate s = start->toDate();
            d.yearStart = QString::number(s.month()) + QStringLiteral("月") + QString::number(s.day()) +
                          QStringLiteral("日");
        }
    } else {
        d.yearStart = QString::number(db::GetPref(10).toInt()) + QStringLiteral("月") +
                      QString::number(db::GetPref(11).toInt()) + QStringLiteral("日");
    }
    int year = 0;
    d.periodsInYear = QString::number(db::PeriodsInYear(db, year));
    const Value byMonth = db::GetPref(7);
    // The order of the tests matters, since 1 is also true. A value of 0 shows the number in
    // preference 8, 1 shows the user-defined text, and any other true value shows natural months.
    if (!byMonth.toBool())
        d.daysPerPeriod = QString::number(db::GetPref(8).toInt());
    else if (byMonth.toInt() == 1)
        d.daysPerPeriod = QStringLiteral("(自定义期间天数)");
    else
        d.daysPerPeriod = QStringLiteral("(自然月份天数)");
    d.startPeriod = QString::number(db::GetPref(3).toInt()) + QStringLiteral("年度第") +
                    QString::number(db::GetPref(4).toInt()) + QStringLiteral("期");
    d.currentPeriod = QString::number(db::GetPref(5).toInt()) + QStringLiteral("年度第") +
                      QString::number(db::GetPref(6).toInt()) + QStringLiteral("期");

    d.cashAccount = prefText(20);
    QStringList banks;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FIsBankAc ORDER BY FAcctID"));
    // A failed query leaves the list empty, and the page then shows no bank accounts.
    if (q.ok())
        for (auto row = q->next(); row.ok() && *row; row = q->next()) banks << q->getText(0);
    d.bankAccounts = banks.join(QLatin1Char(','));
    d.earnAccount = prefText(30);
    return d;
}

}  // namespace qb::app
