#include "admin/create_account_set.h"

#include "admin/account_register.h"
#include "admin/dlgCorrectSpecAcct.h"
#include "admin/manager_db.h"
#include "admin/preset_charts.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/column_values.h"
#include "db/oplog.h"
#include "db/schema/template.h"
#include "db/upgrade/schema_additions.h"
#include "platform/current_error.h"
#include "platform/file_use_lock.h"
#include "platform/sql/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>
#include <map>

namespace qb::admin {

namespace {

// Tables a new set needs that the template may lack (the report family in
// the layout the creation writes, the report rights and the user groups).
// Created inside the creation's transaction.
constexpr const char* kSetTables = R"(
CREATE TABLE IF NOT EXISTS GLRpt (
    FRptID INTEGER NOT NULL, FRptName TEXT(40), FRows SMALLINT, FCols SMALLINT,
    FGridLines YESNO, FColHeaders SMALLINT, FLeftMargin INTEGER, FRightMargin INTEGER,
    FTopMargin INTEGER, FBottomMargin INTEGER, FWholeTextLine YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID));
CREATE TABLE IF NOT EXISTS GLRptRight (
    FBinUser BINARY(16) NOT NULL, FRptID INTEGER NOT NULL, FRight INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FBinUser, FRptID));
CREATE TABLE IF NOT EXISTS GLUserGroup (
    FUserGroupID SMALLINT NOT NULL, FUserGroupName TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FUserGroupID));
INSERT OR IGNORE INTO GLUserGroup (FUserGroupID, FUserGroupName) VALUES (0, '系统管理员组');
INSERT OR IGNORE INTO GLUserGroup (FUserGroupID, FUserGroupName) VALUES (1, '缺省组'))";

struct ColumnNeed {
    const char* table;
    const char* column;
    const char* type;
};

// Columns the creation writes that a template of an older layout may lack.
// (Those of GLPref, GLAcct and GLCy come with the template and, for a
// template of an earlier build, with AddMissingTemplateSchema.)
constexpr ColumnNeed kColumns[] = {
    {"GLRight", "FRightTR", "INTEGER"},
};

Error fail(const QString& text) {
    return Error{Error::DataError, text};
}

struct TypeRow {
    bool found = false;
    int len1 = 0, len2 = 0;
    SpecialAccounts accounts;
};

Result<TypeRow> readType(Db& manager, int coType) {
    auto q = manager.prepare("SELECT FAcctLen1, FAcctLen2, FCashAc, FBankAc, FAssetAc, FDeprAc, "
                             "FDevalueAc, FEarnAc FROM SysCoType WHERE FCoType = ?");
    if (!q)
        return q.error();
    q->bind(1, coType);
    auto more = q->next();
    if (!more)
        return more.error();
    TypeRow t;
    if (!*more)
        return t;
    t.found = true;
    t.len1 = int(q->getInt(0));
    t.len2 = int(q->getInt(1));
    t.accounts = {q->getText(2), q->getText(3), q->getText(4), q->getText(5),
                  q->getText(6).trimmed(), q->getText(7)};
    return t;
}

// Copies rows by position from a manager table into a set table, the first
// column taking `firstValue`.  The table names and `where` are our own SQL
// text; every value in it is a "?" bound from `params`.
Result<void> copyByPosition(Db& manager, Db& set, const QString& source, const QString& target,
                            const QString& where, const Params& params, const Value& firstValue) {
    auto q = manager.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(source, where));
    if (!q)
        return q.error();
    q->bindAll(params);
    const auto targetCols = set.columns(target);
    const int n = std::min<int>(q->columnCount(), int(targetCols.size()));
    QStringList names, marks;
    for (int i = 0; i < n; ++i) {
        names << Db::quoteName(targetCols[std::size_t(i)].name);
        marks << QStringLiteral("?");
    }
    auto ins = set.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(target, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    if (!ins)
        return ins.error();
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        ins->reset();
        ins->bind(1, firstValue);
        for (int i = 1; i < n; ++i)
            ins->bind(i + 1, q->value(i));
        if (auto r = ins->exec(); !r)
            return r.error();
    }
    return {};
}

class Creation {
public:
    Creation(Db& set, const NewAccountSetPlan& desc, const CreationContext& ctx, const SpecialAccounts& special,
             const TypeRow& type, const QString& path)
        : m_db(set), m_plan(desc), m_ctx(ctx), m_special(special), m_type(type), m_path(path) {}

    std::int32_t aisNo() const { return m_aisNo; }

    Result<void> run() {
        using Step = Result<void> (Creation::*)();
        const std::pair<const char*, Step> steps[] = {
            {"tables", &Creation::tables},     {"register", &Creation::registerRow},
            {"calendar", &Creation::calendar}, {"parameters", &Creation::parameters},
            {"chart", &Creation::chart},       {"reports", &Creation::reports},
            {"currency", &Creation::currency}, {"rights", &Creation::rights},
        };
        for (const auto& [name, step] : steps) {
            if (m_ctx.beforeStep)
                m_ctx.beforeStep(name, m_db);
            if (auto r = (this->*step)(); !r)
                return r;
        }
        return {};
    }

private:
    Result<void> tables() {
        const QString ddl = QString::fromUtf8(kSetTables) + QLatin1Char(';') +
                            ReportDetailTablesDdl(QStringLiteral("GL"));
        if (auto r = m_db.execScript(ddl); !r)
            return r;
        if (auto r = db::AddMissingTemplateSchema(m_db); !r)
            return r.error();
        for (const ColumnNeed& c : kColumns) {
            if (m_db.tableExists(c.table) && !m_db.columnExists(c.table, c.column)) {
                if (auto r = m_db.execScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                                 .arg(c.table, c.column, c.type));
                    !r)
                    return r;
            }
        }
        return {};
    }

    Result<void> registerRow() {
        auto n = NewFreeAccountSetNumber(m_db, QStringLiteral("reg.SysAisMngr"));
        if (!n)
            return n.error();
        m_aisNo = *n;
        auto r = m_db.exec("INSERT INTO reg.SysAisMngr (FAisNo, FAisYear, FAisName, FFullPath, FDesc, "
                           "FCreateDate, FCreater, FDeleted) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                           {m_aisNo, m_plan.startYear, m_plan.company, m_path,
                            RegisterDescription(m_plan.company, QDate::currentDate()), QDate::currentDate(),
                            m_ctx.userName});
        if (!r)
            return r.error();
        return {};
    }

    Result<void> calendar() {
        if (m_plan.periodMode != 1)
            return {};
        const int count = m_ctx.periods.empty() ? 0 : m_ctx.periods.front().count;
        for (int i = 0; i < count && i < int(m_ctx.periods.size()); ++i) {
            const PeriodDef& p = m_ctx.periods[std::size_t(i)];
            if (auto r = m_db.exec("INSERT INTO GLPeriod (FYear, FPeriod, FStartDate, FEndDate) "
                                   "VALUES (?, ?, ?, ?)",
                                   {p.FYear, p.FPeriod, p.FStartDate, p.FEndDate});
                !r)
                return r.error();
        }
        return {};
    }

    Result<void> parameters() {
        const NewAccountSetPlan& s = m_plan;
        const bool useCurrent = s.currentYear != 0 || s.currentPeriod != 0;
        const int curYear = useCurrent ? s.currentYear : s.startYear;
        const int curPeriod = useCurrent ? s.currentPeriod : s.startPeriod;
        QStringList sets;
        Params values;
        auto set = [&](const QString& column, const Value& v) {
            sets << column + QStringLiteral(" = ?");
            values.push_back(v);
        };
        set("FAisNo", m_aisNo);
        set("FDbVersion", 1280);
        set("FProgramVersion", 1);
        set("FCompany", s.company);
        set("FUseMode", s.useMode);
        set("FBaseCy", s.baseCyID);
        set("FIsAdmin", s.regime);
        set("FIsTypeGH", s.tradeUnion);
        set("FCoType", s.companyType);
        set("FWorkBalAc", s.workBalAc);
        set("FOperationBalAc", s.operationBalAc);
        set("FAcLevels", s.codeLevels);
        int sum = 0;
        for (int k = 1; k <= s.codeLevels; ++k) {
            sum += s.levelLengths[std::size_t(k - 1)];
            set(QStringLiteral("FAcLen%1").arg(k), sum);
        }
        set("FStartYear", s.startYear);
        set("FICStartYear", s.startYear);
        set("FstartPeriod", s.startPeriod);
        set("FICstartPeriod", s.startPeriod);
        set("FAcctYearBeginMonth", s.beginMonth);
        set("FAcctYearBeginDay", s.beginDay);
        set("FPeriodByMonth", s.periodMode);
        set("FDaysPerPeriod", s.daysPerPeriod);
        set("FPeriodsPerYear", s.periodsPerYear);
        set("FCurrYear", curYear);
        set("FICCurrYear", curYear);
        set("FCurrPeriod", curPeriod);
        set("FICCurrPeriod", curPeriod);
        set("FBankCheck", true);
        // The first day of the current period; mode 1 reads the GLPeriod rows
        // just written, inside this transaction.
        const QDate statement = db::CalcPeriodDate(curYear, curPeriod, 1, s.periodMode, s.daysPerPeriod,
                                                   s.periodsPerYear, s.beginMonth, s.beginDay, &m_db);
        set("FBankStatement", statement.isValid() ? Value(statement) : Value::null());
        set("FIsDriftVer", m_ctx.driftRegime);
        if (s.companyDetails == 1) {
            set("FTax", s.tax);
            set("FBank", s.bank);
            set("FPhone", s.phone);
            set("FAddress", s.address);
        }
        set("FCashAc", m_special.cash);
        set("FBankAc", m_special.bank);
        set("FAssetAc", m_special.asset);
        set("FDeprAc", m_special.depr);
        set("FDevalueAc", m_special.devalue);
        set("FEarnAc", m_special.earn);
        auto r = m_db.exec(QStringLiteral("UPDATE GLPref SET ") + sets.join(QStringLiteral(", ")), values);
        if (!r)
            return r.error();
        if (*r != 1)
            return fail(QStringLiteral("账套模板的GLPref表应有且只有一行。"));
        return {};
    }

    Result<void> addAccount(const QString& code, const QString& name, int group, const QString& dc,
                            bool inventory) {
        const bool journal = code.compare(m_special.cash, Qt::CaseInsensitive) == 0 ||
                             code.compare(m_special.bank, Qt::CaseInsensitive) == 0;
        const bool bank = code.compare(m_special.bank, Qt::CaseInsensitive) == 0;
        auto r = m_db.exec("INSERT INTO GLAcct (FAcctID, FAcctName, FGroup, FDC, FInventory, FJrnl, FBank) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {code, name, group, dc, inventory, journal, bank});
        if (!r)
            return r.error();
        return {};
    }

    Result<void> chart() {
        if (m_plan.presetChart == 0) {
            const SpecialAccounts& a = m_special;
            if (auto r = addAccount(a.cash, QStringLiteral("现金"), 101, "D", false); !r)
                return r;
            if (auto r = addAccount(a.bank, QStringLiteral("银行存款"), 101, "D", false); !r)
                return r;
            if (auto r = addAccount(a.asset, QStringLiteral("固定资产"), 102, "D", false); !r)
                return r;
            if (m_plan.regime != 1) {
                if (auto r = addAccount(a.depr, QStringLiteral("累计折旧"), 102, "C", false); !r)
                    return r;
            }
            if (!a.devalue.trimmed().isEmpty()) {
                if (auto r = addAccount(a.devalue, QStringLiteral("减值准备"), 102, "C", false); !r)
                    return r;
            }
            return addAccount(a.earn, QStringLiteral("本年利润"), 300, "C", false);
        }
        auto copied = eachPresetRow("SELECT FAcctID, FAcctName, FGroup, FDC, FInventory FROM SysInitAcct "
                                    "WHERE FCoType = ? ORDER BY FAcctID",
                                    [this](Query& q) -> Result<void> {
            auto code = MapPresetCode(q.getText(0), m_type.len1, m_type.len2, m_plan.codeLevels,
                                      m_plan.levelLengths[1], m_plan.levelLengths[2]);
            if (!code)
                return code.error();
            if (!*code)
                return {};
            const bool inventory = m_plan.useMode >= 2 && q.getBool(4);
            return addAccount(**code, q.getText(1), int(q.getInt(2)), q.getText(3), inventory);
        });
        if (!copied)
            return copied;
        return furtherSpecialAccounts();
    }

    // Runs `row` on each row of the manager database's preset data for the
    // set's company type (the query's one parameter); the first failure
    // stops it.
    Result<void> eachPresetRow(const char* sql, const std::function<Result<void>(Query&)>& row) {
        auto q = m_ctx.manager->prepare(QString::fromUtf8(sql));
        if (!q)
            return q.error();
        q->bind(1, m_plan.companyType + 1);
        while (true) {
            auto more = q->next();
            if (!more)
                return more.error();
            if (!*more)
                return {};
            if (auto r = row(*q); !r)
                return r;
        }
    }

    // The special accounts beyond the six of the company type, taken from
    // the preset chart as its codes come out in this set's structure (the
    // template's own codes belong to an older chart).  Those the chart
    // lacks are blanked once the chart is complete.
    Result<void> furtherSpecialAccounts() {
        const CompanyTypeData* preset = PresetCompanyType(m_plan.companyType + 1);
        if (!preset)
            return {};
        const std::pair<const char*, const char*> columns[] = {
            {"FARAc", preset->ar},           {"FAPAc", preset->ap},
            {"FPurchaseAc", preset->purchase}, {"FCostDiffAc", preset->costDiff},
            {"FPurchaseTaxAc", preset->purchaseTax}, {"FSaleTaxAc", preset->saleTax},
        };
        for (const auto& [column, presetCode] : columns) {
            auto code = MapPresetCode(QString::fromLatin1(presetCode), m_type.len1, m_type.len2, m_plan.codeLevels,
                                      m_plan.levelLengths[1], m_plan.levelLengths[2]);
            if (!code)
                return code.error();
            const QString value = *code ? **code : QString();
            if (auto r = m_db.exec(QStringLiteral("UPDATE GLPref SET %1 = ?").arg(QLatin1String(column)), {value}); !r)
                return r.error();
        }
        return {};
    }

    Result<void> reports() {
        if (m_plan.presetChart == 0)
            return {};
        for (const char* table : {"GLRpt", "GLRptCells", "GLRptText", "GLRptCols"}) {
            if (auto r = m_db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))); !r)
                return r.error();
        }
        return eachPresetRow(
            "SELECT FRptID, FRptName, FRows, FCols, FGridLines, FColHeaders, FLeftMargin, FRightMargin, "
            "FTopMargin, FBottomMargin, FWholeTextLine FROM SysRpt WHERE FCoType = ? ORDER BY rowid",
            [this](Query& q) -> Result<void> {
            Params row;
            for (int i = 0; i < 11; ++i)
                row.push_back(q.value(i));
            if (auto r = m_db.exec("INSERT INTO GLRpt (FRptID, FRptName, FRows, FCols, FGridLines, FColHeaders, "
                                   "FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FWholeTextLine) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   row);
                !r)
                return r.error();
            const Value source = q.value(0);
            const std::int64_t saved = m_db.lastInsertId();
            auto stored = m_db.scalar("SELECT FRptID FROM GLRpt WHERE rowid = ?", {saved});
            if (!stored)
                return stored.error();
            const Value r = *stored;
            const std::int64_t rows = q.getInt(2), cols = q.getInt(3);
            Db& mgr = *m_ctx.manager;
            if (auto c = copyByPosition(mgr, m_db, "SysRptCells", "GLRptCells",
                                        "FRptID = ? AND FRow BETWEEN 1 AND ? AND FCol BETWEEN 1 AND ?",
                                        {source, rows, cols}, r);
                !c)
                return c;
            if (auto c = copyByPosition(mgr, m_db, "SysRptCols", "GLRptCols",
                                        "FRptID = ? AND FColIndex BETWEEN 0 AND ?", {source, cols - 1}, r);
                !c)
                return c;
            if (auto c = copyByPosition(mgr, m_db, "SysRptText", "GLRptText",
                                        "FRptID = ? AND FIndex BETWEEN 1 AND 9", {source}, r);
                !c)
                return c;
            return {};
        });
    }

    Result<void> currency() {
        auto r = m_db.exec("INSERT INTO GLCy (FCyID, FCyName, FBegRate, FEndRate, FOper) VALUES (?, ?, 1, 1, '*')",
                           {m_plan.baseCyID, m_plan.baseCyName});
        if (!r)
            return r.error();
        return {};
    }

    Result<void> rights() {
        // Every rights row is keyed by the creator's identity, the FbinPID
        // his row of the new set carries (never empty: checked before the copy).
        const QByteArray& b = m_ctx.userId;
        auto next = m_db.scalar("SELECT coalesce(max(FID), 0) + 1 FROM GLRight");
        if (!next)
            return next.error();
        const std::int64_t fid = next->toInt();
        QStringList cols = {"FID", "FRight", "FRight2", "FRightTR"};
        Params values = {fid, std::int64_t(2147483647), std::int64_t(67108863), 32767};
        if (m_db.columnExists("GLRight", "FUser")) {
            cols << "FUser";
            values.push_back(m_ctx.userName);
        }
        if (m_db.columnExists("GLRight", "FbinUser")) {
            cols << "FbinUser";
            values.push_back(b);
        }
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        if (auto r = m_db.exec(QStringLiteral("INSERT INTO GLRight (%1) VALUES (%2)")
                                   .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                               values);
            !r)
            return r.error();
        if (auto r = m_db.exec("INSERT OR IGNORE INTO GLUserAccess (FBinUser, FObjectTypeID, FObjectID, FAccessMask) "
                               "SELECT ?, FObjectTypeID, FObjectID, FAccessMask FROM GLAccessType "
                               "WHERE FMainVersion = 1",
                               {b});
            !r)
            return r.error();
        // The account rights join on the creator's rights row of this set.
        if (auto r = m_db.exec("INSERT INTO GLAcctRight (FID, FAcctID, FRight) SELECT ?, FAcctID, 1 FROM GLAcct",
                               {fid});
            !r)
            return r.error();
        for (int id = -10; id <= -1; ++id) {
            if (auto r = m_db.exec("INSERT INTO GLRptRight (FBinUser, FRptID, FRight) VALUES (?, ?, 15)", {b, id});
                !r)
                return r.error();
        }
        if (auto r = m_db.exec("INSERT INTO GLRptRight (FBinUser, FRptID, FRight) SELECT ?, FRptID, 15 FROM GLRpt",
                               {b});
            !r)
            return r.error();
        return {};
    }

    Db& m_db;
    const NewAccountSetPlan& m_plan;
    const CreationContext& m_ctx;
    const SpecialAccounts& m_special;
    const TypeRow& m_type;
    QString m_path;
    std::int32_t m_aisNo = 0;
};

void removeSetFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// The set committed but could not take its name: its register row goes too,
// so the register names no set that is not there.
void forgetRegisterRow(const QString& registerPath, std::int32_t aisNo, const QString& path) {
    db::KeepCurrentError keep;
    auto reg = Db::open(registerPath);
    if (reg)
        (void)(*reg)->exec("DELETE FROM SysAisMngr WHERE FAisNo = ? AND FFullPath = ?", {aisNo, path});
}

struct WaitScope {
    WaitScope() { common::BeginWait(); }
    ~WaitScope() { common::EndWait(); }
};

// The register's rows by account-set number, read before any building file
// is looked at: the reading rolls back what a killed creation left
// uncommitted in the register, so its journal is gone after it.
std::multimap<std::int64_t, QString> registerPaths(const QString& registerPath) {
    db::KeepCurrentError keep;
    std::multimap<std::int64_t, QString> rows;
    auto reg = Db::open(registerPath);
    if (!reg)
        return rows;
    auto q = (*reg)->prepare("SELECT FAisNo, FFullPath FROM SysAisMngr");
    if (q)
        (void)q->forEach([&] { rows.emplace(q->getInt(0), QDir::cleanPath(QFileInfo(q->getText(1)).absoluteFilePath())); });
    return rows;
}

// What a building file left by a creation that did not finish holds.  The
// opening rolls back what its transaction had not committed.
struct LeftBuilding {
    bool committed = false;   // its creation's transaction committed
    bool registered = false;  // with the register row that names `target`
};

LeftBuilding inspectBuilding(const QString& building, const QString& target,
                             const std::multimap<std::int64_t, QString>& registered) {
    db::KeepCurrentError keep;
    LeftBuilding left;
    auto set = Db::open(building);
    if (!set)
        return left;
    auto done = (*set)->scalar("SELECT count(*) FROM GLLog WHERE FFunctionID = 'A001' AND FStatement = ?",
                               {int(db::LogState::Succeeded)});
    left.committed = done && done->toInt() > 0;
    auto aisNo = (*set)->scalar("SELECT FAisNo FROM GLPref");
    if (aisNo && !aisNo->isNull() && !aisNo->isEmpty()) {
        const QString wanted = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        const auto [from, to] = registered.equal_range(aisNo->toInt());
        for (auto it = from; it != to; ++it)
            left.registered = left.registered || it->second == wanted;
    }
    // The register row and the set's rows commit together.
    left.committed = left.committed || left.registered;
    return left;
}

// Whether a journal may still hold a transaction to roll back, by SQLite's
// own test: one that is empty, or whose header is not yet written (its first
// byte 0, as it stays until the journal is synced in the commit, before any
// page of the database is written), holds none and is left for the next
// write to drop.  A journal we cannot read counts as holding one.
bool journalMayRollBack(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    char first = 0;
    return file.read(&first, 1) == 1 && first != 0;
}

// What else a building file leaves beside it once it is dealt with: a
// journal without its file, and the super-journal of a commit that tied
// its journal to the register's.  A super-journal goes only while neither
// journal may roll back: as long as one may, the super-journal's existence
// is what tells SQLite that the transaction never committed, and the
// register's half would stay.  A creator killed before its journals were
// synced leaves the register's journal with an unwritten header, and its
// super-journal tied to nothing.
void removeBuildingLeftovers(const QString& building, const QString& registerPath) {
    const QString journal = building + QStringLiteral("-journal");
    if (!QFileInfo::exists(building))
        QFile::remove(journal);
    if (journalMayRollBack(journal) || journalMayRollBack(registerPath + QStringLiteral("-journal")))
        return;
    const QFileInfo info(building);
    for (const QString& name :
         info.dir().entryList({info.fileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden))
        QFile::remove(info.dir().filePath(name));
}

}  // namespace

std::optional<CodeStructureProblem> CheckCodeStructure(int levels, const std::array<int, 7>& lengths,
                                                       const std::array<int, 7>& minimums) {
    if (levels < 2 || levels > 6)
        return CodeStructureProblem{QStringLiteral("科目级数必须在2到6之间。"), 0};
    int sum = 0;
    for (int i = 1; i <= levels; ++i) {
        const int len = lengths[std::size_t(i - 1)];
        const int minimum = minimums[std::size_t(i - 1)];
        if (len < 1)
            return CodeStructureProblem{QStringLiteral("请输入%1级科目代码的长度。").arg(i), i};
        if (minimum != 0 && len < minimum)
            return CodeStructureProblem{QStringLiteral("%1级科目代码的长度至少为%2位。").arg(i).arg(minimum), i};
        sum += len;
    }
    if (sum > 15)
        return CodeStructureProblem{QStringLiteral("各级科目的累计长度不能超过15。"), 0};
    return std::nullopt;
}

Result<std::optional<QString>> MapPresetCode(const QString& code, int presetLen1, int presetLen2, int levels,
                                             int len2, int len3) {
    const int n = int(code.size());
    auto zeros = [](int count) -> Result<QString> {
        if (count < 0)
            return Error{Error::DataError,
                         QStringLiteral("预设科目的代码长度大于所设置的科目代码长度。")};
        return QString(count, QLatin1Char('0'));
    };
    if (n == presetLen1)
        return std::optional<QString>(code);
    if (n == presetLen1 + presetLen2 && levels >= 2) {
        auto z = zeros(len2 - presetLen2);
        if (!z)
            return z.error();
        return std::optional<QString>(code.left(presetLen1) + *z + code.right(presetLen2));
    }
    if (n == presetLen1 + presetLen2 + 2 && levels >= 3) {
        auto z2 = zeros(len2 - presetLen2);
        if (!z2)
            return z2.error();
        auto z3 = zeros(len3 - 2);
        if (!z3)
            return z3.error();
        return std::optional<QString>(code.left(presetLen1) + *z2 + code.mid(presetLen1, presetLen2) + *z3 +
                                      code.right(2));
    }
    return std::optional<QString>();
}

namespace {

// Blanks the further special accounts of GLPref (receivables, payables,
// purchases, cost differences, input and output tax) whose code the set's
// chart does not have: the template carries codes of an older chart.
Result<void> ClearSpecialAccountsNotInChart(Db& set) {
    // The six the creation decides (or the user typed) stay as they are.
    for (const char* column : {"FARAc", "FAPAc", "FPurchaseAc", "FCostDiffAc", "FPurchaseTaxAc", "FSaleTaxAc"}) {
        if (!set.columnExists(QStringLiteral("GLPref"), QLatin1String(column)))
            continue;
        auto r = set.exec(QStringLiteral("UPDATE GLPref SET %1 = '' WHERE trim(coalesce(%1, '')) <> '' AND "
                                         "NOT EXISTS (SELECT 1 FROM GLAcct WHERE FAcctID = GLPref.%1)")
                              .arg(QLatin1String(column)));
        if (!r)
            return r.error();
    }
    return {};
}

}  // namespace

bool FollowsSmallEnterpriseRegime(Db& manager, int coType) {
    auto name = manager.scalar("SELECT FTypeName FROM SysCoType WHERE FCoType = ?", {coType});
    return name && !name->isMissing() && name->toText().trimmed() == QString::fromUtf8(kSmallEnterpriseSystemName);
}

std::optional<QString> CalendarProblem(const NewAccountSetPlan& desc, const CreationContext& ctx) {
    if (desc.periodMode == 0) {
        if (desc.daysPerPeriod < 1)
            return QStringLiteral("会计期间的天数不能为零。");
        if (desc.periodsPerYear < 1)
            return QString::fromUtf8(kNoPeriodsInYearText);
    } else if (desc.periodMode == 1) {
        // The year's periods are the calendar rows; FPeriodsPerYear is not read.
        if (ctx.periods.empty() || ctx.periods.front().count < 1)
            return QStringLiteral("请定义会计期间");
    }
    return std::nullopt;
}

SpecialAccounts DefaultSpecialAccounts(int firstLevelLength) {
    const QString z(std::max(0, firstLevelLength - 3), QLatin1Char('0'));
    return {QStringLiteral("1") + z + QStringLiteral("01"), QStringLiteral("1") + z + QStringLiteral("02"),
            QStringLiteral("1") + z + QStringLiteral("61"), QStringLiteral("1") + z + QStringLiteral("65"),
            QString(),
            QStringLiteral("3") + QString(std::max(0, firstLevelLength - 1), QLatin1Char('9'))};
}

bool CopyTemplateFile(const QString& templatePath, const QString& newPath) {
    if (!QFileInfo(templatePath).isFile()) {
        common::ShowInfo(QStringLiteral("找不到账套模板文件，不能创建新账套。"));
        return false;
    }
    // Never over an existing file: a failed creation deletes what it made.
    if (QFileInfo::exists(newPath) || !QFile::copy(templatePath, newPath)) {
        common::ShowInfo(QString::fromUtf8(kCannotCreateFileText));
        return false;
    }
    QFile::setPermissions(newPath, QFile::permissions(newPath) | QFile::WriteOwner);
    return QFileInfo(newPath).size() > 0;
}

bool CreateAccountSet(const QString& path, const NewAccountSetPlan& desc, const CreationContext& ctx) {
    WaitScope wait;
    if (auto problem = CheckCodeStructure(desc.codeLevels, desc.levelLengths, {1})) {
        common::ShowInfo(problem->message);
        return false;
    }
    if (auto problem = CalendarProblem(desc, ctx)) {
        common::ShowInfo(*problem);
        return false;
    }
    if (!ctx.manager) {
        common::ShowInfo(QStringLiteral("账套管理数据设置不正确，请先进行账套管理数据维护。"));
        return false;
    }
    // The creator's rights are keyed by his identity: without one he would
    // hold none in the set he makes.
    if (ctx.userId.isEmpty()) {
        common::ShowInfo(QStringLiteral("用户“") + ctx.userName + QStringLiteral("”没有用户标识，不能创建账套。"));
        return false;
    }
    // What the new set will call its special accounts is settled before any
    // write, since the correction may ask the user.
    TypeRow type;
    SpecialAccounts special;
    if (desc.presetChart != 0) {
        auto t = readType(*ctx.manager, desc.companyType + 1);
        if (!t || !t->found) {
            SetCurrentError(t ? fail(QStringLiteral("找不到所选的行业。")) : t.error());
            common::ReportFileError(path);
            return false;
        }
        type = *t;
        special = type.accounts;
    } else {
        if (desc.levelLengths[0] < 3) {
            common::ShowInfo(QStringLiteral("1级科目代码的长度至少为3位。"));
            return false;
        }
        special = DefaultSpecialAccounts(desc.levelLengths[0]);
    }
    const bool given = !desc.cashAc.isEmpty() && !desc.bankAc.isEmpty() && !desc.assetAc.isEmpty() &&
                       !desc.deprAc.isEmpty() && !desc.earnAc.isEmpty();
    if (desc.companyDetails == 1 && given) {
        special = {desc.cashAc, desc.bankAc, desc.assetAc, desc.deprAc, desc.devalueAc, desc.earnAc};
    } else if (ctx.correctSpecialAccounts) {
        SpecialAccounts corrected = special;
        if (ctx.correctSpecialAccounts(corrected, desc.levelLengths[0]))
            special = corrected;
    }

    // The set is built under a temporary name beside its target and renamed
    // into place only after its transaction committed, so a creation killed
    // at any point leaves no half-made set under the user's name that would
    // open and block a second try.
    if (QFileInfo::exists(path)) {
        common::ShowInfo(QString::fromUtf8(kCannotCreateFileText));
        return false;
    }
    QString registerPath;
    if (GetManagerDbLocation(*ctx.manager, registerPath)) {
        for (const QString& message : RecoverInterruptedCreations(QFileInfo(path).absolutePath(), registerPath))
            common::ShowInfo(message);
        if (QFileInfo::exists(path)) {
            common::ShowInfo(QString::fromUtf8(kCannotCreateFileText));
            return false;
        }
    }
    const QString building = BuildingFileName(path);
    // Held until the set has its name: a recovery in another process leaves
    // the building file alone while its creator is at work.
    auto creator = FileUseLock::tryAcquire(building, FileUseLock::Mode::Exclusive);
    if (!CopyTemplateFile(ctx.templatePath, building)) {
        removeSetFile(building);
        return false;
    }

    Error error;
    std::int32_t aisNo = 0;
    bool committed = false;
    {
        auto opened = Db::open(building);
        if (!opened) {
            error = opened.error();
        } else {
            Db& set = **opened;
            db::WriteLog(set, QStringLiteral("A001"), db::LogState::Started);
            Result<void> outcome;
            if (!GetManagerDbLocation(*ctx.manager, registerPath)) {
                outcome = fail(QStringLiteral("账套管理数据设置不正确，请先进行账套管理数据维护。"));
            } else if (auto a = set.exec("ATTACH DATABASE ? AS reg", {registerPath}); !a) {
                outcome = a.error();
            } else {
                WriteTransaction tx(set);
                if (!tx.active()) {
                    outcome = tx.beginError();
                } else {
                    Creation creation(set, desc, ctx, special, type, path);
                    outcome = creation.run();
                    aisNo = creation.aisNo();
                    if (outcome && ctx.fillNewSet)
                        outcome = ctx.fillNewSet(set);
                    if (outcome)
                        outcome = ClearSpecialAccountsNotInChart(set);
                    if (outcome) {
                        db::WriteLog(set, QStringLiteral("A001"), db::LogState::Succeeded);
                        if (ctx.beforeStep)
                            ctx.beforeStep("commit", set);
                        outcome = tx.commit();
                    }
                    if (!outcome) {
                        tx.rollback();
                        db::WriteLog(set, QStringLiteral("A001"), db::LogState::Failed);
                    }
                }
                (void)set.exec("DETACH DATABASE reg");
            }
            committed = outcome.ok();
            if (committed && ctx.beforeStep)
                ctx.beforeStep("publish", set);
            if (!outcome)
                error = outcome.error();
        }
    }  // the new file is closed: nothing of it is left in a journal

    if (committed) {
        // QFile::rename never replaces a file: a set made meanwhile under the
        // same name by another workstation stays.
        if (QFile::rename(building, path))
            return true;
        forgetRegisterRow(registerPath, aisNo, path);
        removeSetFile(building);
        common::ShowInfo(QString::fromUtf8(kCannotCreateFileText));
        return false;
    }
    SetCurrentError(error);
    common::ReportFileError(path);
    removeSetFile(building);
    return false;
}

QStringList RecoverInterruptedCreations(const QString& folder, const QString& registerPath) {
    // A building file, or what its creator left of it (its use lock, its
    // journal, a super-journal) when killed before or after it existed.
    static const QRegularExpression building(
        QStringLiteral("^(\\.(.+)\\.[0-9a-f]{8}\\.creating)(-lock|-journal|-mj[0-9A-Fa-f]+)?$"));
    const QDir dir(folder);
    QStringList buildings;
    for (const QString& name : dir.entryList({QStringLiteral(".*.creating*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = building.match(name);
        if (m.hasMatch() && !buildings.contains(m.captured(1)))
            buildings << m.captured(1);
    }
    // Its creator holds the use lock of a building file for as long as he
    // works on it; what we take goes (with its lock file) when we let go.
    std::vector<std::pair<QString, std::unique_ptr<FileUseLock>>> abandoned;
    for (const QString& name : buildings) {
        if (auto creatorGone = FileUseLock::tryAcquire(dir.filePath(name), FileUseLock::Mode::Exclusive))
            abandoned.emplace_back(name, std::move(creatorGone));
    }
    if (abandoned.empty())
        return {};
    const auto registered = registerPaths(registerPath);
    QStringList messages;
    for (const auto& [name, lock] : abandoned) {
        const QString file = dir.filePath(name);
        const QString target = dir.filePath(building.match(name).captured(2));
        if (QFileInfo::exists(file)) {
            const LeftBuilding left = inspectBuilding(file, target, registered);
            if (!left.committed) {
                removeSetFile(file);
            } else if (left.registered && !QFileInfo::exists(target) && QFile::rename(file, target)) {
                // QFile::rename never replaces a file.
                messages << QStringLiteral("账套文件'") + target +
                                QStringLiteral("'的创建上次在最后一步中断，现已完成。");
            }
        }
        removeBuildingLeftovers(file, registerPath);
    }
    return messages;
}

QStringList RecoverInterruptedCreations(const QString& folder) {
    QString registerPath;
    if (!GetManagerDbLocation(registerPath))
        return {};
    return RecoverInterruptedCreations(folder, registerPath);
}

QString BuildingFileName(const QString& path) {
    const QFileInfo target(path);
    const quint32 tag = QRandomGenerator::global()->generate();
    return target.dir().filePath(QStringLiteral(".%1.%2.creating").arg(target.fileName()).arg(tag, 8, 16, QLatin1Char('0')));
}

bool CreateAccountSet(const QString& path, const NewAccountSetPlan& desc, bool driftRegime) {
    return CreateAccountSet(path, desc, driftRegime, DefinedPeriods, {});
}

bool CreateAccountSet(const QString& path, const NewAccountSetPlan& desc, bool driftRegime,
                      const std::vector<PeriodDef>& periods, std::function<Result<void>(Db& newSet)> fill) {
    // The shell's manager database when it is open, otherwise one of our own.
    std::unique_ptr<Db> own;
    Db* manager = ManagerDb();
    if (!manager) {
        auto opened = OpenManagerDatabase();
        if (!opened) {
            SetCurrentError(opened.error());
            common::ReportFileError(db::ManagerDatabasePath());
            return false;
        }
        own = std::move(*opened);
        manager = own.get();
    }
    if (auto t = db::EnsureTemplateAccountSet(); !t) {
        common::ShowInfo(QStringLiteral("找不到账套模板文件，不能创建新账套。"));
        return false;
    }
    CreationContext ctx;
    ctx.manager = manager;
    ctx.templatePath = db::TemplateAccountSetPath();
    ctx.userName = common::CurrentSession.userName;
    ctx.userId = common::CurrentSession.FbinPID;
    ctx.driftRegime = driftRegime;
    ctx.periods = periods;
    ctx.fillNewSet = std::move(fill);
    ctx.correctSpecialAccounts = SpecialAccountCorrection(manager, desc.presetChart != 0 ? desc.companyType + 1 : 0);
    return CreateAccountSet(path, desc, ctx);
}

}  // namespace qb::admin
