/*
 * Keeps the period's impairment provisions of fixed assets and books them as one voucher. The
 * sheet functions tell whether the amounts may still be edited, list the assets with their net
 * values, and store the typed amounts in FABal.FPreDevalue. The run starts from the nonzero values
 * of that column: read() collects them with their contra and department rows, check() tests the
 * contra rows, buildVoucher() works out shares and voucher lines in members, and write() stores
 * these inside the transaction of VoucherRunEnd::book(). A module voucher "DV" in the period
 * closes both the sheet and the run; an "FD" voucher closes the sheet only.
 */
#include "assets/impairment.h"

#include "admin/key_lock.h"
#include "admin/rights.h"
#include "assets/asset_row.h"
#include "assets/generated_voucher.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/oplog.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_settings.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The same code is used to look for the period's voucher and to build the new lines. The two uses
// must agree, or the check for an existing voucher would miss the one this run makes.
const QString kModule = QStringLiteral("DV");
const QString kRunLog = QStringLiteral("H006001");

// Gives 0 when the setting cannot be read, so callers cannot tell a failed read from a stored 0.
int currentPeriod(Db& db) {
    auto p = db.scalar("SELECT FCurrPeriod FROM GLPref");
    return p ? int(p->toInt()) : 0;
}

// With decimals kept the amount passes through unchanged, cents included; otherwise it is rounded
// to whole units.
Money whole(Money m, bool decimals) {
    return decimals ? m : common::RoundToWhole(m);
}

}  // namespace

// Either voucher locks the sheet. When both exist, the label names the impairment voucher, because
// it is looked up second and overwrites the first text. Without asset cards the sheet is locked
// too, but the label is left as it was, so it may be blank.
Result<SheetStatus> ImpairmentSheetStatus(Db& db, int period) {
    SheetStatus s;
    s.editable = true;
    auto fd = voucher::FindModuleVoucher(db, period, QStringLiteral("FD"));
    if (!fd)
        return fd.error();
    if (*fd) {
        s.editable = false;
        s.label = u("本期已经生成折旧凭证‘") + (*fd)->group + QLatin1Char('-') + QString::number((*fd)->number) + u("’");
    }
    auto dv = voucher::FindModuleVoucher(db, period, kModule);
    if (!dv)
        return dv.error();
    if (*dv) {
        s.editable = false;
        s.label = u("本期已经生成减值准备凭证‘") + (*dv)->group + QLatin1Char('-') + QString::number((*dv)->number) +
                  u("’");
    }
    auto cards = db.scalar("SELECT EXISTS (SELECT 1 FROM FACard)");
    if (!cards)
        return cards.error();
    if (!cards->toBool())
        s.editable = false;
    return s;
}

// Lists the posted FABal rows of the period. `editable` changes no amount; it only decides whether
// a missing provision account is flagged in noAccount. The text of `filter` is put straight after
// the last condition of the WHERE clause, so it must bring its own AND.
Result<std::vector<SheetRow>> ReadImpairmentSheet(Db& db, int period, bool decimals, bool editable,
                                                  const basedata::BoundSql& filter) {
    std::vector<SheetRow> rows;
    // The change documents of the period summed per asset: an asset with
    // several documents is listed once.
    const QString sql =
        QStringLiteral(
            "SELECT FABal.FAssetID, FACard.FAssetName, FACard.FDevalueAcID, FABal.FService, FABal.FOrgVal, "
            "FABal.FAccumDepr, FABal.FSalVage, FABal.FAccumDevalue, FABal.FPreDevalue, d.FOrgVal, d.FAccumDepr, "
            "d.FSalVage, d.FAccumDevalue, FABal.FDepr "
            "FROM (FABal INNER JOIN FACard ON FABal.FAssetID = FACard.FAssetID) "
            "LEFT JOIN (SELECT FAssetID, SUM(FOrgVal) AS FOrgVal, SUM(FAccumDepr) AS FAccumDepr, "
            "SUM(FSalVage) AS FSalVage, TOTAL(FAccumDevalue) AS FAccumDevalue FROM FAVch WHERE FPeriod = ? "
            "GROUP BY FAssetID) d ON d.FAssetID = FABal.FAssetID "
            "WHERE FABal.FPeriod = ? AND FABal.FPost = 1 %1 ORDER BY FABal.FAssetID")
            .arg(filter.sql);
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    // The order follows the question marks in the SQL: the period of the document subquery, the
    // period of FABal, then the filter's own values.
    Params params{period, period};
    params.insert(params.end(), filter.params.begin(), filter.params.end());
    q->bindAll(params);
    for (;;) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        SheetRow r;
        r.id = q->value(0).toText();
        r.name = q->value(1).toText();
        const bool service = q->value(3).toBool();
        // Adds the balance column `book` and the document sum `doc` of one figure. With FService
        // set, the balance part counts as zero and only the documents supply the figure. An asset
        // without documents gets NULL from the LEFT JOIN, which leaves the document part at zero.
        auto money = [&](int book, int doc) {
            // The documents' sums have no declared type: money columns sum
            // as ten-thousandths, the impairment column as yuan.
            const Money own = service ? Money() : q->value(book).toMoney();
            Money fromDocs;
            // Column 12 is the impairment sum made with TOTAL, which SQLite returns as a floating
            // point number, so it goes through a double. The other sums are raw integers: 1234500
            // stands for 123.45.
            if (!q->isNull(doc))
                fromDocs = doc == 12 ? Value(q->value(doc).toDouble()).toMoney() : Money::fromRaw(q->value(doc).toInt());
            return own + fromDocs;
        };
        r.orgVal = money(4, 9);
        // The period's depreciation, once its run has booked it, is part of
        // what the asset has written off.
        r.accumDepr = whole(money(5, 10) + q->value(13).toMoney(), decimals);
        if (r.accumDepr.isNegative())
            r.accumDepr = Money();
        r.accumDevalue = whole(money(7, 12), decimals);
        r.salvage = whole(money(6, 11), decimals);
        // Uses the figures already rounded above, so the net value agrees with the columns shown
        // beside it; the original value is taken unrounded. For example, 10000 less 2000
        // depreciation and 500 impairment gives 7500.
        r.net = r.orgVal - r.accumDepr - r.accumDevalue;
        r.provision = whole(q->value(8).toMoney(), decimals);
        r.noAccount = editable && q->value(2).toText().trimmed().isEmpty();
        rows.push_back(r);
    }
    return rows;
}

// Returns the text of the first rule broken, or an empty string when the amount is accepted. A
// missing account is reported before any amount is compared. A provision equal to the net value
// passes.
QString CheckProvision(const SheetRow& row, Money p) {
    if (row.noAccount)
        return u("本固定资产还未定义减值准备科目和减值准备对方科目!");
    if (row.net < p)
        return u("本期减值准备不能大于固定资产净值!");
    // A negative provision takes back earlier impairment and may not exceed it. With 300
    // accumulated, -300 passes and leaves zero, while -400 would leave -100 and is refused.
    if (p.isNegative() && (row.accumDevalue + p).isNegative())
        return u("本期减值准备冲回不能大于已经计提的固定资产减值准备累计值!");
    return {};
}

// Stores all entries in one transaction and commits only after the last one. A locked sheet is
// returned as kImpairmentSheetLocked with the status label as its text, so the caller can tell it
// from a database failure.
Result<void> SaveImpairmentSheet(Db& db, int period, const std::vector<SheetEntry>& entries) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Read in the write: a voucher booked since the sheet was read holds
    // the provisions of then.
    auto status = ImpairmentSheetStatus(db, period);
    if (!status)
        return status.error();
    if (!status->editable)
        return Error{kImpairmentSheetLocked, status->label};
    // The column's declared type tells StoredAs how to write the amount. The key is in upper case,
    // unlike the column name in the SQL.
    const QString type = DeclaredTypes(db, QStringLiteral("FABal")).value(QStringLiteral("FPREDEVALUE"));
    auto q = db.prepare("UPDATE FABal SET FPreDevalue = ? WHERE FAssetID = ? AND FPeriod IN (?, 0)");
    if (!q)
        return q.error();
    for (const SheetEntry& e : entries) {
        // An asset without a provision account keeps the value it already has; its typed text is
        // not even parsed.
        if (e.noAccount)
            continue;
        QString t = e.typed.trimmed();
        t.remove(QLatin1Char(','));
        // A blank field means zero and clears the provision. Thousands separators are dropped
        // first, so "1,234.50" is read as 1234.50. Text that is not a number ends the save before
        // the commit.
        const auto amount = t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t);
        if (!amount)
            return Error::data(u("数据保存失败。"));
        // Ties go to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
        const Money rounded = amount->rounded(2, Rounding::HalfEven);
        // The amount goes into both the row of the period and the asset's row of period 0, so the
        // two stay equal.
        q->bindAll({StoredAs(type, rounded), e.id.trimmed(), period});
        auto r = q->exec();
        q->reset();
        if (!r)
            return r.error();
    }
    return tx.commit();
}

// Tells the user itself why a run is refused, so the caller needs no message of its own. A posted
// voucher ends the matter for the period, while an unposted one is named so that it can be deleted
// and the run repeated. The run asks this again once it holds the lock.
bool CheckImpairmentRunAllowed(Db& db) {
    auto dv = voucher::FindModuleVoucher(db, currentPeriod(db), kModule);
    if (!dv) {
        common::ReportError(u("计提固定资产减值准备时遇到错误，没有生成记账凭证。"));
        return false;
    }
    if (*dv) {
        if ((*dv)->posted)
            common::ShowInfo(u("本期固定资产已经计提过减值准备，并且已经过账，不能重新计提减值准备。"));
        else
            common::ShowInfo(u("本期固定资产已经计提过减值准备，必须将上次生成的") + (*dv)->group + u("字第") +
                             QString::number((*dv)->number) +
                             u("号凭证删除（如果已经生成折旧凭证，应将该凭证也删除）后才能重新计提减值准备。"));
        return false;
    }
    auto cards = db.scalar("SELECT EXISTS (SELECT 1 FROM FACard)");
    if (!cards || !cards->toBool()) {
        common::ShowInfo(u("本账套中没有固定资产资料，不能计提减值准备。"));
        return false;
    }
    return true;
}

namespace {

// One row that takes a rated share of a provision on the opposite side of the voucher. write()
// uses rowId to choose how the stored row is found.
struct Contra {
    std::int64_t rowId = 0;  // 0: seeded from the change document, not stored yet
    QString account;
    int cls = 0;
    QString item;
    double rate = 0;
};

// One asset of the run with all the rows its amount is spread over. The contra rows feed the
// voucher and FABalDevalue; the department rows feed FABalDept only.
struct Provision {
    QString id;
    Money amount;
    QString account;  // the card's provision account, or the set's
    std::vector<Contra> contra;
    bool seeded = false;       // contra rows come from the change document
    bool seedPeriod0 = false;  // ... and go into period 0 too
    std::vector<RatedRow> departments;
};

// Its members carry the results from one step to the next, in the order read(), check(),
// buildVoucher(), write(). They are added to and not cleared, so an object serves a single run.
class ImpairmentRun : RunSteps {
public:
    ImpairmentRun(Db& db, const DepreciationRunOptions& o) : RunSteps(o), m_db(db) {}
    DepreciationRunResult run();

private:
    Result<void> read();
    Result<QStringList> check();
    std::optional<int> buildVoucher();  // a failure kind: 1 contra, 2 other
    Result<voucher::SaveOutcome> write();

    Db& m_db;
    voucher::VoucherSettings m_settings;
    int m_period = 0;
    QString m_defaultAccount;
    std::vector<Provision> m_assets;
    voucher::VoucherHeader m_header;
    std::vector<voucher::VoucherEntry> m_entries;
    // Pairs a position in m_assets with the shares of that asset's contra rows, in the same order.
    // Neither m_assets nor the contra lists may be reordered between buildVoucher() and write().
    std::vector<std::pair<std::size_t, std::vector<Money>>> m_contraShares;
    RowShares m_deptShares;
    Money m_total;
    QString m_refusedAccount;
};

// Loads everything the later steps need. The other tables are matched to the assets through
// `index`, which maps the upper-case asset id to its position in m_assets; rows of assets without
// a provision find no entry and are passed over.
Result<void> ImpairmentRun::read() {
    auto settings = voucher::LoadVoucherSettings(m_db);
    if (!settings)
        return settings.error();
    m_settings = *settings;
    m_period = m_settings.currentPeriod;
    auto ac = m_db.scalar("SELECT FDevalueAc FROM GLPref");
    if (!ac)
        return ac.error();
    m_defaultAccount = ac->toText().trimmed();
    auto q = m_db.prepare("SELECT b.FAssetID, b.FPreDevalue, c.FDevalueAcID FROM FABal b LEFT JOIN FACard c ON "
                          "c.FAssetID = b.FAssetID WHERE b.FPreDevalue <> 0 AND b.FPeriod = ? ORDER BY b.FAssetID");
    if (!q)
        return q.error();
    q->bind(1, m_period);
    QHash<QString, std::size_t> index;
    if (auto r = q->forEach([&] {
            Provision p;
            p.id = q->value(0).toText();
            // Rounded here, before any split, so the shares and the credit start from the same
            // amount. A small provision may become zero; the asset still stays in the list and
            // buildVoucher() makes no lines for it.
            p.amount = whole(q->value(1).toMoney(), m_settings.vchNeedDecimal);
            const QString own = q->value(2).toText().trimmed();
            // The LEFT JOIN gives NULL for an asset without a card, which ends up as the default
            // account just like a blank field.
            p.account = own.isEmpty() ? m_defaultAccount : own;
            // Must come before push_back: the size at this moment is the position the asset is
            // about to take, 0 for the first.
            index.insert(p.id.toUpper(), m_assets.size());
            m_assets.push_back(p);
        });
        !r)
        return r;
    auto contra = m_db.prepare("SELECT rowid, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate FROM FABalDevalue "
                               "WHERE FPeriod = ? ORDER BY FAssetID, rowid");
    if (!contra)
        return contra.error();
    contra->bind(1, m_period);
    if (auto r = contra->forEach([&] {
            auto at = index.find(contra->value(1).toText().toUpper());
            if (at != index.end())
                m_assets[*at].contra.push_back({contra->value(0).toInt(), contra->value(2).toText(),
                                                int(contra->value(3).toInt()), contra->value(4).toText(),
                                                contra->value(5).toDouble()});
        });
        !r)
        return r;
    // An asset without contra rows of the period takes those of its change
    // document of the period.
    auto seed = m_db.prepare("SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FAVchDevalue WHERE FPeriod = ? AND "
                             "FAssetID = ? ORDER BY FType, FTypeNum, rowid");
    auto period0 = m_db.prepare("SELECT EXISTS (SELECT 1 FROM FABalDevalue WHERE FPeriod = 0 AND FAssetID = ?)");
    if (!seed)
        return seed.error();
    if (!period0)
        return period0.error();
    for (Provision& p : m_assets) {
        if (!p.contra.empty())
            continue;
        seed->bindAll({m_period, p.id});
        if (auto r = seed->forEach([&] {
                p.contra.push_back({0, seed->value(0).toText(), int(seed->value(1).toInt()), seed->value(2).toText(),
                                    seed->value(3).toDouble()});
            });
            !r)
            return r;
        // The statement serves every asset of the loop, so it is reset before the next one is
        // bound.
        seed->reset();
        p.seeded = !p.contra.empty();
        period0->bindAll({p.id});
        auto has = period0->next();
        if (!has)
            return has.error();
        // Period 0 is seeded only when it has no rows of this asset, so existing ones are not
        // doubled. EXISTS yields exactly one row, so the value can be read without testing for the
        // end.
        p.seedPeriod0 = p.seeded && !period0->value(0).toBool();
        period0->reset();
    }
    auto dept = m_db.prepare("SELECT rowid, FAssetID, FDevalueRate FROM FABalDept WHERE FPeriod = ? "
                             "ORDER BY FAssetID, rowid");
    if (!dept)
        return dept.error();
    dept->bind(1, m_period);
    return dept->forEach([&] {
        auto at = index.find(dept->value(1).toText().toUpper());
        if (at != index.end())
            m_assets[*at].departments.push_back({dept->value(0).toInt(), dept->value(2).toDouble()});
    });
}

// Returns the ids of assets whose contra rows cannot be used; an asset with none at all counts as
// wrong. The inner loop stops at the first bad row, so an id is listed once. After a cancel the
// list is incomplete, and run() does not report it.
Result<QStringList> ImpairmentRun::check() {
    QStringList wrong;
    SplitRowCheck rows(m_db);
    for (const Provision& p : m_assets) {
        if (cancelled())
            break;
        step();
        bool bad = p.contra.empty();
        for (const Contra& c : p.contra) {
            auto usable = rows.usable(c.account, c.cls, c.item, c.rate);
            if (!usable)
                return usable.error();
            if (!*usable) {
                bad = true;
                break;
            }
        }
        if (bad)
            wrong << p.id;
    }
    return wrong;
}

// Fills the header, the entries and both lists of shares without storing them. It returns nullopt
// when finished and also when cancelled, so run() must ask cancelled() afterwards. Besides kinds 1
// and 2 it returns 3 when the user has no right to an account, which is kept in m_refusedAccount.
std::optional<int> ImpairmentRun::buildVoucher() {
    m_header = RunVoucherHeader(m_db, m_settings, m_options.group);
    EntryCurrencies currencies(m_db, m_settings.baseCurrency);
    // The lines of one account, item and currency on one side become one
    // line; a negative amount goes to the other side.
    voucher::ModuleVoucherLines lines(kModule);
    for (std::size_t i = 0; i < m_assets.size(); ++i) {
        if (cancelled())
            return std::nullopt;
        step();
        const Provision& p = m_assets[i];
        if (p.amount.isZero())
            continue;
        m_total += p.amount;
        std::vector<double> rates;
        for (const Contra& c : p.contra)
            rates.push_back(c.rate);
        // Whole units when vouchers keep no decimals: the voucher stores its
        // lines so, and the shares must still add up to the credit.
        const std::vector<Money> shares = SplitByRates(p.amount, rates, !m_settings.vchNeedDecimal);
        for (std::size_t k = 0; k < p.contra.size(); ++k) {
            const auto currency = currencies.of(p.contra[k].account);
            if (!currency)
                return 1;
            // Each share is a debit on its contra account and the full amount a credit on the
            // provision account below. A provision of 1000 with rates 70 and 30 gives debits of
            // 700 and 300 against a credit of 1000.
            lines.add(p.contra[k].account, *currency, p.contra[k].cls, p.contra[k].item, shares[k], Money());
        }
        m_contraShares.emplace_back(i, shares);
        const auto currency = currencies.of(p.account);
        if (!currency)
            return 2;
        lines.add(p.account, *currency, 0, QString(), Money(), p.amount);
    }
    m_entries = lines.entries(m_options.summary);
    // Rights are checked on the merged entries, so an account whose lines have cancelled out is
    // not asked about.
    for (const voucher::VoucherEntry& e : m_entries) {
        if (!admin::HasAccountRight(e.FAcctID)) {
            m_refusedAccount = e.FAcctID;
            return 3;
        }
    }
    // Departments by their provision rates.
    for (const Provision& p : m_assets) {
        if (cancelled())
            return std::nullopt;
        step();
        if (!p.amount.isZero())
            AddRowShares(p.amount, p.departments, m_deptShares);
    }
    return std::nullopt;
}

// Runs inside the transaction opened by book(), so an error returned from any step undoes the
// earlier ones. The order matters: old shares are cleared, seeded rows are inserted, shares are
// added, and the voucher is saved last.
Result<voucher::SaveOutcome> ImpairmentRun::write() {
    const auto balTypes = DeclaredTypes(m_db, QStringLiteral("FABal"));
    const QString devType = balTypes.value(QStringLiteral("FDEVALUE"));
    const QString contraType = DeclaredTypes(m_db, QStringLiteral("FABalDevalue")).value(QStringLiteral("FDEVALUE"));
    const QString deptType = DeclaredTypes(m_db, QStringLiteral("FABalDept")).value(QStringLiteral("FDEVALUE"));
    // The shares are added to FDevalue further down, so what an earlier run left must go first: a
    // row still holding 100 would otherwise end at 200. Table names cannot be bound as parameters,
    // hence the text substitution from this fixed list.
    for (const char* t : {"FABalDept", "FABalDevalue"}) {
        if (auto r = m_db.exec(QStringLiteral("UPDATE %1 SET FDevalue = 0 WHERE FPeriod = ? OR FPeriod = 0")
                                   .arg(QString::fromLatin1(t)),
                               {m_period});
            !r)
            return r.error();
    }
    auto seed = m_db.prepare("INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate, "
                             "FDevalue) VALUES (?, ?, ?, ?, ?, ?, 0)");
    auto share = m_db.prepare("UPDATE FABalDevalue SET FDevalue = FDevalue + ? WHERE rowid = ?");
    auto seededShare = m_db.prepare("UPDATE FABalDevalue SET FDevalue = FDevalue + ? WHERE FPeriod = ? AND FAssetID = ? "
                                    "AND FDevAcctID = ? AND FDevClsID = ? AND FDevObjID = ?");
    auto booked = m_db.prepare("UPDATE FABal SET FDevalue = ? WHERE FPeriod IN (?, 0) AND FAssetID = ?");
    for (auto* q : {&seed, &share, &seededShare, &booked})
        if (!*q)
            return q->error();
    // The rows taken from the change document must exist before the shares are written, because an
    // UPDATE that finds no row changes nothing and reports no error.
    for (const Provision& p : m_assets) {
        if (!p.seeded)
            continue;
        for (int period : {m_period, 0}) {
            if (period == 0 && !p.seedPeriod0)
                continue;
            for (const Contra& c : p.contra)
                if (auto r = ExecPrepared(*seed, {period, p.id, c.account, c.cls, c.item, c.rate}); !r)
                    return r.error();
        }
    }
    for (const Provision& p : m_assets)
        if (auto r = ExecPrepared(*booked, {StoredAs(devType, p.amount), m_period, p.id}); !r)
            return r.error();
    for (const auto& [i, shares] : m_contraShares) {
        const Provision& p = m_assets[i];
        for (std::size_t k = 0; k < shares.size(); ++k) {
            const Contra& c = p.contra[k];
            // Rows read from FABalDevalue are addressed by their rowid. Seeded rows have 0 there,
            // as their rowid is not kept on insert, and are found by their contents in the current
            // period.
            auto r = c.rowId != 0 ? ExecPrepared(*share, {StoredAs(contraType, shares[k]), Value(c.rowId)})
                                  : ExecPrepared(*seededShare,
                                        {StoredAs(contraType, shares[k]), m_period, p.id, c.account, c.cls, c.item});
            if (!r)
                return r.error();
        }
    }
    auto dept = m_db.prepare("UPDATE FABalDept SET FDevalue = FDevalue + ? WHERE rowid = ?");
    if (!dept)
        return dept.error();
    for (const auto& [rowId, amount] : m_deptShares)
        if (auto r = ExecPrepared(*dept, {StoredAs(deptType, amount), Value(rowId)}); !r)
            return r.error();
    if (m_entries.empty())
        return voucher::SaveOutcome{};
    return voucher::SaveModuleVoucher(m_db, m_header, m_entries);
}

// Takes the run through its steps and turns each way out into a result. The start is logged before
// the lock is asked for, so even a run that does not get the lock leaves a trace.
DepreciationRunResult ImpairmentRun::run() {
    const QString general = u("计提固定资产减值准备时遇到错误，没有生成记账凭证。");
    VoucherRunEnd ending(m_db, kRunLog, general);
    // A failure, or a missing account right, leaves only the start logged.
    ending.setLogFailures(false);
    db::WriteLog(m_db, kRunLog, 1);
    auto finish = [&](RunEnd end, int state, const QString& message) { return ending.finish(end, state, message); };
    admin::KeyLockGuard lock(true);
    if (!lock)
        return finish(RunEnd::Failed, 4, {});
    // Asked before the lock: another workstation may have made the
    // period's voucher since.
    if (!CheckImpairmentRunAllowed(m_db))
        return finish(RunEnd::Refused, 2, {});
    const common::WaitScope wait;
    if (auto r = read(); !r)
        return finish(RunEnd::Failed, 4, general);
    startSteps(m_assets.size());
    auto wrong = check();
    if (!wrong)
        return finish(RunEnd::Failed, 4, general);
    const auto contraText = [](const QStringList& ids) -> QString {
        return u("固定资产“") + ids.join(u("，")) + u("”的减值准备对方科目设置错误，请反结账到上期修改固定资产卡片。");
    };
    // A cancelled check falls through to the cancel exit below instead of reporting a partial
    // list.
    if (!wrong->isEmpty() && !cancelled())
        return finish(RunEnd::Failed, 4, contraText(*wrong));
    std::optional<int> failure;
    if (!cancelled())
        failure = buildVoucher();
    if (failure) {
        if (*failure == 3) {
            // Leaves without finish(), so neither a failure nor an end state is logged for a
            // missing account right.
            common::ShowInfo(u("对不起，您没有科目‘") + m_refusedAccount + u("’的操作权限，不能生成记账凭证。"));
            return {};
        }
        return finish(RunEnd::Failed, 4, *failure == 1 ? contraText({}) : general);
    }
    // The last point at which a cancel counts: neither write() nor book() asks for it, so a
    // booking that has begun runs to its end.
    if (cancelled())
        return finish(RunEnd::Cancelled, 2, {});
    // A zero total alone is not enough to stop. Provisions of 500 and -500 on different provision
    // accounts add up to zero but still leave lines to book.
    if (m_total.isZero() && m_entries.empty())
        return finish(RunEnd::Nothing, 2, u("由于本期的各固定资产不需要计提减值准备，没有生成记账凭证。"));
    // m_header is passed by reference and is the same object write() hands to SaveModuleVoucher.
    // There is no follow-up step, hence the empty function.
    return ending.book(lock, [this] { return write(); }, {}, m_header);
}

}  // namespace

// Makes a fresh ImpairmentRun for each call, so no totals or rows carry over. The options are held
// by reference and must stay alive until the run returns.
DepreciationRunResult RunImpairmentVoucher(Db& db, const DepreciationRunOptions& options) {
    return ImpairmentRun(db, options).run();
}

}  // namespace qb::assets
