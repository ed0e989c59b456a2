/*
 * Reads, checks, adds, changes and deletes accounts in GLAcct. A write opens a transaction, reads
 * the current state, runs the checks, writes the account with the rows that depend on it, marks
 * the initial data as changed and commits; an error or refusal on the way returns before the
 * commit. Failures come in two kinds: a database error, and a refusal that carries the text for
 * the user and, from CheckAccount, the field concerned. Two invariants tie the accounts together:
 * a sub-account has its parent's group, and FDetail is set on accounts that have none below them.
 * Renaming an account and switching it to open items also need the key lock.
 */
#include "basedata/account_maintenance.h"

#include "admin/key_lock.h"
#include "basedata/code_columns.h"
#include "basedata/contact_balances_hook.h"
#include "basedata/maintenance_common.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/group_flags.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"

#include <QDate>
#include <vector>

namespace qb::basedata {

const std::vector<AccountGroup>& AccountGroups() {
    static const std::vector<AccountGroup> groups = {
        {101, "流动资产"}, {102, "长期资产"},   {201, "流动负债"},       {202, "长期负债"},
        {300, "所有者权益"}, {400, "成本"},     {501, "营业收入"},       {502, "营业成本及税金"},
        {503, "期间费用"},   {504, "其他收益"}, {505, "其他损失"},       {506, "以前年度损益调整"},
        {507, "所得税"},     {600, "表外科目"},
    };
    return groups;
}

// An id that is not in the list gives an empty name.
QString AccountGroupName(int id) {
    for (const AccountGroup& g : AccountGroups())
        if (g.id == id)
            return QString::fromUtf8(g.name);
    return QString();
}

namespace {

// readRecord takes these columns by position: 0 to 3 are code to group, 4 is FDC, 5 is FClsID, 6
// to 9 the class flags, 10 is FForCy and 11 to 17 the rest. A column added or moved here needs the
// same change there.
constexpr const char* kColumns =
    "FAcctID, FAcctName, FHelperCode, FGroup, FDC, FClsID, FMutiCls, FCustomer, FDepartment, FEmployee, FForCy, "
    "FRateAdj, FQtyAux, FQtyUnit, FTrans, FJrnl, FBank, FInventory";

// Normalises while reading: an FDC that is not C in either case becomes D, and a null class
// becomes 0. Later comparisons therefore see one form of each value.
AccountRecord readRecord(const Query& q) {
    AccountRecord a;
    ReadColumns(q, 0, a.code, a.name, a.helperCode, a.group);
    a.dc = q.getText(4).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0 ? QStringLiteral("C")
                                                                                         : QStringLiteral("D");
    a.classId = q.isNull(5) ? 0 : int(q.getInt(5));
    ReadColumns(q, 6, a.multiClass, a.customer, a.department, a.employee);
    a.forCy = q.getText(10).trimmed();
    ReadColumns(q, 11, a.rateAdj, a.qtyAux, a.qtyUnit, a.trans, a.journal, a.bank, a.inventory);
    // For a single-class account the three flags follow from the class id, whatever the row holds.
    // recordValues applies the same rule on writing, so reading and storing agree.
    if (!a.multiClass) {
        a.customer = a.classId == 1;
        a.department = a.classId == 2;
        a.employee = a.classId == 3;
    }
    return a;
}

// Codes that differ only in case count as the same account.
bool sameCode(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The template of the group forbids this (flag 8 and the account's column).
bool groupForbids(Db& db, const QString& code, const char* column) {
    // Without the flag or the column there is no template rule to apply. A read that fails also
    // counts as not forbidden.
    if (!db::GetControlFlag(db, db::kFlagUseModel) ||
        !db.columnExists(QStringLiteral("GLAcct"), QString::fromLatin1(column)))
        return false;
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLAcct WHERE FAcctID = ?").arg(QString::fromLatin1(column)),
                       {code});
    return v && v->toBool();
}

// Finds an account at any depth below the code: longer than it and beginning with it. The length
// test keeps the account itself out, so 1001 matches 100101 but not 1001.
Result<bool> hasChildren(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE length(FAcctID) > length(?1) AND "
                                      "substr(FAcctID, 1, length(?1)) = ?1 COLLATE NOCASE LIMIT 1"),
                       {code});
    if (!v)
        return v.error();
    return !v->isMissing();
}

// Uses the same prefix rule as hasChildren, but returns the codes of every level below, in code
// order and without the account itself.
Result<QStringList> descendants(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE length(FAcctID) > length(?1) AND "
                                       "substr(FAcctID, 1, length(?1)) = ?1 COLLATE NOCASE ORDER BY FAcctID"));
    if (!q)
        return q.error();
    q->bindAll({code});
    QStringList codes;
    if (auto r = q->forEach([&] { codes << q->getText(0); }); !r)
        return r.error();
    return codes;
}

// Keeps a failed query apart from a plain no, so callers do not take a database error for a free
// code.
Result<bool> exists(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {code});
    if (!v)
        return v.error();
    return !v->isMissing();
}

std::optional<AccountRefusal> refuse(AccountField field, const QString& text) {
    return AccountRefusal{field, text};
}

// The accounting attributes an account in use keeps; the switch to open
// items is free, the switch back is not.
bool attributesDiffer(const AccountRecord& a, const AccountRecord& b) {
    // The order of the arguments matters: a is the new record and b the stored one, so the last
    // test reports open items being turned off, not on. Name, helper code, unit, rate adjustment,
    // journal and bank marks are not compared and may change while the account is in use.
    return a.group != b.group || a.dc != b.dc || a.classId != b.classId || a.multiClass != b.multiClass ||
           a.customer != b.customer || a.department != b.department || a.employee != b.employee ||
           a.forCy.compare(b.forCy, Qt::CaseInsensitive) != 0 || a.qtyAux != b.qtyAux ||
           a.inventory != b.inventory || (!a.trans && b.trans);
}

// Names must differ among accounts with the same parent; the same name under another parent is
// allowed. Both sides are trimmed and compared without regard to ASCII case.
Result<std::optional<AccountRefusal>> checkName(Db& db, const AccountRecord& r, const QString& oldCode) {
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return refuse(AccountField::Name, u8("科目名称不能为空！"));
    if (ByteLen(name) > 60)
        return refuse(AccountField::Name, u8("科目名称不能超过60个字节！"));
    const QString parent = db::ParentAccountCode(r.code);
    auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE trim(FAcctName) = ? COLLATE NOCASE"));
    if (!q)
        return q.error();
    q->bindAll({name});
    bool twin = false;
    auto walked = q->forEach([&] {
        const QString other = q->getText(0);
        // The account does not clash with itself. Both codes are tested because the row still
        // stands under the old one while the record may carry a new one; for a new account oldCode
        // is empty.
        if (sameCode(other, oldCode) || sameCode(other, r.code))
            return;
        // The query finds namesakes in the whole chart; the same level and the same parent narrow
        // them to siblings.
        if (db::AccountLevelOfCode(other) == db::AccountLevelOfCode(r.code) &&
            sameCode(db::ParentAccountCode(other), parent))
            twin = true;
    });
    if (!walked)
        return walked.error();
    if (twin)
        return refuse(AccountField::Name, u8("同一上级科目下已有名称为“") + name + u8("”的科目！"));
    return std::optional<AccountRefusal>();
}

// Returns the first refusal it meets, so the user sees one message at a time, in the order of the
// tests here.
Result<std::optional<AccountRefusal>> checkAttributes(Db& db, const AccountRecord& r) {
    if (r.group <= 0)
        return refuse(AccountField::Group, u8("请选择科目类别！"));
    if (ByteLen(r.helperCode.trimmed()) > 15)
        return refuse(AccountField::HelperCode, u8("助记码不能超过15个字节！"));
    // A multi-class account needs at least one class. Classes 1 to 3 are chosen by their flags, so
    // its own class id must be 0 or above 3: 5 passes, 2 is refused.
    if (r.multiClass) {
        if (!r.customer && !r.department && !r.employee && r.classId == 0)
            return refuse(AccountField::Classes, u8("请选择多核算项目科目的核算类别！"));
        if (r.classId != 0 && r.classId <= 3)
            return refuse(AccountField::Classes, u8("多核算项目科目的自定义核算类别不正确！"));
    }
    if (r.classId != 0) {
        auto c = db.scalar(QStringLiteral("SELECT 1 FROM GLCls WHERE FClsID = ?"), {r.classId});
        if (!c)
            return c.error();
        if (c->isMissing())
            return refuse(AccountField::Classes, u8("核算项目类别不存在！"));
    }
    // Blank and "*" are not currency codes, so a lookup is made just for a named currency.
    const QString cy = r.forCy.trimmed();
    if (!cy.isEmpty() && cy != QLatin1String("*")) {
        auto c = db.scalar(QStringLiteral("SELECT 1 FROM GLCy WHERE FCyID = ?"), {cy});
        if (!c)
            return c.error();
        if (c->isMissing())
            return refuse(AccountField::Currency, u8("币别") + cy + u8("不存在！"));
    }
    // A currency of "*" is enough for the rate adjustment; a blank one is refused.
    if (r.rateAdj && cy.isEmpty())
        return refuse(AccountField::RateAdj, u8("只有核算外币的科目才能参与期末调汇！"));
    if (ByteLen(r.qtyUnit.trimmed()) > 10)
        return refuse(AccountField::Unit, u8("计量单位不能超过10个字节！"));
    return std::optional<AccountRefusal>();
}

// Refuses a code that is taken and, below the first level, a parent that is missing, closed by the
// template or already in use. AddAccount relies on this for its parent.
Result<std::optional<AccountRefusal>> checkNew(Db& db, const AccountRecord& r) {
    auto there = exists(db, r.code);
    if (!there)
        return there.error();
    if (*there)
        return refuse(AccountField::Code, u8("科目代码") + r.code + u8("已经存在！"));
    const QString parent = db::ParentAccountCode(r.code);
    if (db::AccountLevelOfCode(r.code) > 1) {
        auto p = exists(db, parent);
        if (!p)
            return p.error();
        if (!*p)
            return refuse(AccountField::Code, u8("上级科目不存在，请先增加上级科目。"));
        if (groupForbids(db, parent, "FNotAdd"))
            return refuse(AccountField::Code, u8("集团应用模板禁止") + parent + u8("下设子科目。"));
        // Amounts on the parent would sit above its sub-accounts; settings
        // that name it (the bank account of the parameters) do not stop them.
        auto use = FindCodeUse(db, CodeKind::Account, parent, 0, true);
        if (!use)
            return use.error();
        if (!use->isEmpty())
            return refuse(AccountField::Code,
                          u8("科目") + parent + u8("已有") + *use + u8("，不能增加下级科目。"));
    }
    return std::optional<AccountRefusal>();
}

// Tests the template's ban, then the change of code, then the change of accounting attributes. A
// change that touches none of these passes even when the account is in use.
Result<std::optional<AccountRefusal>> checkChange(Db& db, const AccountRecord& r, const AccountRecord& old) {
    if (groupForbids(db, old.code, "FNotModi"))
        return refuse(AccountField::None, u8("集团应用模板禁止修改科目") + old.code + u8(",请取消修改。"));
    // This comparison is case-sensitive, so changing just the case of a letter also counts as a
    // change of code and needs an account without sub-accounts.
    if (r.code != old.code) {
        auto children = hasChildren(db, old.code);
        if (!children)
            return children.error();
        if (*children)
            return refuse(AccountField::Code, u8("只有明细科目才能修改科目代码。"));
        // A code may move among the siblings under one parent: 100101 can become 100105, but not
        // 100205, given levels of four and two digits.
        if (db::AccountLevelOfCode(r.code) != db::AccountLevelOfCode(old.code) ||
            !sameCode(db::ParentAccountCode(r.code), db::ParentAccountCode(old.code)))
            return refuse(AccountField::Code, u8("科目代码只能在同一上级科目下修改。"));
        // When just the case differs, the lookup is skipped, since it could find the account
        // itself and report the code as taken.
        if (!sameCode(r.code, old.code)) {
            auto there = exists(db, r.code);
            if (!there)
                return there.error();
            if (*there)
                return refuse(AccountField::Code, u8("科目代码") + r.code + u8("已经存在！"));
        }
    }
    if (attributesDiffer(r, old)) {
        // A first-level account's group goes down to its sub-accounts, so
        // their use counts too.
        QStringList codes{old.code};
        if (r.group != old.group) {
            auto below = descendants(db, old.code);
            if (!below)
                return below.error();
            codes << *below;
        }
        // The first account found in use refuses the whole change, and the message names it; it
        // may be a sub-account and not the one being edited.
        for (const QString& code : codes) {
            auto use = FindCodeUse(db, CodeKind::Account, code, 0, true);
            if (!use)
                return use.error();
            if (!use->isEmpty())
                return refuse(AccountField::None, u8("科目") + code + u8("已有") + *use + u8("，不能修改核算属性。"));
        }
    }
    return std::optional<AccountRefusal>();
}

// The values stand in the order of kSetColumns and of the INSERT in AddAccount after its first
// three columns; the three lists must change together. Class 0 and a blank currency are stored as
// null, and without a currency the rate adjustment is stored as off.
Params recordValues(const AccountRecord& r) {
    const bool multi = r.multiClass;
    const Value cls = r.classId != 0 ? Value(r.classId) : Value::null();
    const QString cy = r.forCy.trimmed();
    return {r.name.trimmed(),
            r.helperCode.trimmed(),
            r.group,
            r.dc,
            cls,
            multi,
            multi ? r.customer : r.classId == 1,
            multi ? r.department : r.classId == 2,
            multi ? r.employee : r.classId == 3,
            cy.isEmpty() ? Value::null() : Value(cy),
            r.rateAdj && !cy.isEmpty(),
            r.qtyAux,
            r.qtyUnit.trimmed(),
            r.trans,
            r.journal,
            r.bank,
            r.inventory};
}

// Has 17 placeholders, matching recordValues. The account code follows as the 18th value, for the
// WHERE clause that ModifyAccount adds.
constexpr const char* kSetColumns =
    "FAcctName = ?, FHelperCode = ?, FGroup = ?, FDC = ?, FClsID = ?, FMutiCls = ?, FCustomer = ?, FDepartment = ?, "
    "FEmployee = ?, FForCy = ?, FRateAdj = ?, FQtyAux = ?, FQtyUnit = ?, FTrans = ?, FJrnl = ?, FBank = ?, "
    "FInventory = ?";

// The opening open items of an account switched to open items: one row per
// item and currency of its opening balances, from GLInitBal before the set
// is enabled, else from GLBal at the first period the set holds vouchers
// of: the year's first, or in the year the set started, its start period
// (a set started in the middle of its year has no vouchers of the periods
// before, so the year's opening would leave their movements out).  The
// number of rows written and the period whose balances were taken.
struct OpeningTrans {
    int rows = 0;
    int period = 1;
};

// Runs after the account row has been updated, so the record passed in holds its final code and
// classes. It collects the balances first and inserts afterwards, inside the caller's transaction.
Result<OpeningTrans> writeOpeningOpenItems(Db& db, const AccountRecord& a) {
    OpeningTrans out;
    const bool enabled = db::GetPrefOfDatabase(db, 37).toBool();
    const int currentYear = int(db::GetPrefOfDatabase(db, 5).toInt());
    const QString baseCy = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    const int startYear = int(db::GetPrefOfDatabase(db, 3).toInt());
    // A start period stored as 0 counts as period 1.
    const int startPeriod = std::max(1, int(db::GetPrefOfDatabase(db, 4).toInt()));
    QDate date;
    // If the set started in period 6 of the current year, the balances of period 6 are taken; in a
    // later year those of period 1.
    out.period = startYear == currentYear ? startPeriod : 1;
    if (enabled)
        date = db::PeriodDate(db, currentYear, out.period, 1);
    else
        date = db::PeriodDate(db, startYear > 0 ? startYear : currentYear, startPeriod, 1);
    // The date is part of the key of each row written, so without a valid one nothing is inserted
    // and the switch fails as a whole.
    if (!date.isValid())
        return Error::data(u8("无法确定期初往来业务的日期。"));

    // Which rows of the opening balances: the account's items, the
    // customers of a multi-class account, else the account row.
    QString filter;
    Params filterParams;
    // The rows with '*' as item are left out for an account with items. A multi-class account
    // without customers falls through to the last branch and gets its balances per currency
    // without an item.
    if (!a.multiClass && a.classId != 0) {
        filter = QStringLiteral("FClsID = ? AND FObjID <> '*'");
        filterParams.emplace_back(a.classId);
    } else if (a.multiClass && a.customer) {
        filter = QStringLiteral("FClsID = 1 AND FObjID <> '*'");
    } else {
        filter = QStringLiteral("FClsID = 0 AND FObjID = '*'");
    }

    struct Row {
        // One balance to become an open item: the amount in the row's own currency and its
        // equivalent in the base currency. For the base currency itself the two are equal.
        int cls;
        QString obj, cy;
        Money amount, base;
    };
    std::vector<Row> rows;
    if (!enabled) {
        auto q = db.prepare(QStringLiteral("SELECT FClsID, FObjID, FCyID, FBal, FBalFor FROM GLInitBal WHERE FAcctID = ? "
                                           "AND FCyID <> '*' AND ") +
                            filter + QStringLiteral(" ORDER BY FClsID, FObjID, FCyID"));
        if (!q)
            return q.error();
        // The filter's placeholder, if it has one, stands after the account code in the SQL, so
        // its value must be appended last.
        Params p{a.code};
        p.insert(p.end(), filterParams.begin(), filterParams.end());
        q->bindAll(p);
        // These balances are read as doubles and brought to four decimals, so 12.34567 becomes
        // 12.3457. One that cannot be converted becomes a default Money.
        auto money = [&](int col) {
            return Money::fromDouble(q->getDouble(col), 4, Rounding::HalfAwayFromZero).value_or(Money());
        };
        auto walked = q->forEach([&] {
            const QString cy = q->getText(2);
            const bool foreign = !sameCode(cy, baseCy);
            const Money base = money(3);
            // FBalFor is read for a foreign currency alone; in the base currency FBal serves as
            // both amounts.
            rows.push_back({int(q->getInt(0)), q->getText(1), cy, foreign ? money(4) : base, base});
        });
        if (!walked)
            return walked.error();
    } else {
        // GLBal keeps the two amounts in separate rows: the outer query reads those with FBase 0,
        // and the subquery fetches the base amount from the row with the same key and FBase set.
        // The filter's column names get the prefix b to match the outer table.
        auto q = db.prepare(QStringLiteral("SELECT b.FClsID, b.FObjID, b.FCyID, b.FBegBal, "
                                           "(SELECT x.FBegBal FROM GLBal x WHERE x.FPeriod = b.FPeriod AND "
                                           "x.FAcctID = b.FAcctID AND x.FClsID = b.FClsID AND x.FObjID = b.FObjID AND "
                                           "x.FCyID = b.FCyID AND x.FBase <> 0) "
                                           "FROM GLBal b WHERE b.FPeriod = ? AND b.FAcctID = ? AND b.FCyID <> '*' AND "
                                           "b.FBase = 0 AND ") +
                            QString(filter).replace(QStringLiteral("FClsID"), QStringLiteral("b.FClsID"))
                                .replace(QStringLiteral("FObjID"), QStringLiteral("b.FObjID")) +
                            QStringLiteral(" ORDER BY b.FClsID, b.FObjID, b.FCyID"));
        if (!q)
            return q.error();
        Params p{out.period, a.code};
        p.insert(p.end(), filterParams.begin(), filterParams.end());
        q->bindAll(p);
        auto walked = q->forEach([&] {
            const QString cy = q->getText(2);
            const bool foreign = !sameCode(cy, baseCy);
            const Money amount = q->getMoney(3);
            rows.push_back({int(q->getInt(0)), q->getText(1), cy, amount, foreign ? q->getMoney(4) : amount});
        });
        if (!walked)
            return walked.error();
    }

    const int acctCls = a.classId;
    for (const Row& r : rows) {
        // A balance of zero leaves nothing open, so it gets no row and does not count in out.rows.
        if (r.amount.isZero())
            continue;
        const QString star = QStringLiteral("*");
        // The item goes into the column of its class and the others get "*". On a multi-class
        // account with class id 0, customer C01 gives FCustID C01 and "*" for FObjID, department
        // and employee.
        const QString cust = r.cls == 1 ? r.obj : star;
        const QString dept = r.cls == 2 ? r.obj : star;
        const QString empl = r.cls == 3 ? r.obj : star;
        const QString own = r.cls > 3 ? r.obj : star;
        // FObjID follows the account's class, not the row's: an account of class 5 with item P01
        // stores P01 here and "*" for customer, department and employee.
        const QString obj = acctCls == 0 ? star : acctCls == 1 ? cust : acctCls == 2 ? dept : acctCls == 3 ? empl : own;
        // Used twice, as the condition for the serial number and as the first nine values of the
        // INSERT, so its order must fit both statements.
        const Params key = {a.code, acctCls, obj, cust, dept, empl, r.cy, star, date};
        // Numbers rows that share the whole key: the first gets 1, and one added beside existing
        // rows gets the next number above them.
        auto serial = db.scalar(QStringLiteral("SELECT coalesce(max(FSerialNum), 0) + 1 FROM GLTrans WHERE FAcctID = ? "
                                               "AND FClsID = ? AND FObjID = ? AND FCustID = ? AND FDeptID = ? AND "
                                               "FEmplID = ? AND FCyID = ? AND FTransID = ? AND FDate = ?"),
                                key);
        if (!serial)
            return serial.error();
        // The debit and credit columns start empty; the opening balance goes into FBal in the
        // row's currency, and into FBalBase and FBaseCyBal in the base currency.
        Params values = key;
        values.insert(values.end(), {serial->toInt(), u8(kOpeningTransExp), Money(), Money(), r.amount, Money(),
                                     Money(), r.base, r.base, false});
        auto ins = db.exec(QStringLiteral("INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, "
                                          "FCyID, FTransID, FDate, FSerialNum, FExp, FDebit, FCredit, FBal, "
                                          "FDebitBase, FCreditBase, FBalBase, FBaseCyBal, FDue) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           values);
        if (!ins)
            return ins.error();
        ++out.rows;
    }
    return out;
}

}  // namespace

// Has three outcomes for the caller to tell apart: an error when the query fails, an empty
// optional when the account does not exist, and the record.
Result<std::optional<AccountRecord>> ReadAccount(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLAcct WHERE FAcctID = ?").arg(QLatin1String(kColumns)));
    if (!q)
        return q.error();
    q->bindAll({code});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<AccountRecord>();
    return std::optional<AccountRecord>(readRecord(*q));
}

// Proposes the start values for a new account's form and writes nothing. A sub-account takes over
// its parent's attributes but not its code, name and helper code. A parent that is missing or
// cannot be read gives the same proposal as none: group 101 and defaults.
AccountRecord ProposeChildAccount(Db& db, const QString& parentCode) {
    AccountRecord child;
    child.group = 101;
    if (parentCode.isEmpty())
        return child;
    auto parent = ReadAccount(db, parentCode);
    if (!parent || !*parent)
        return child;
    child = **parent;
    child.code.clear();
    child.name.clear();
    child.helperCode.clear();
    return child;
}

// An empty oldCode means a new account. The code's form is tested first, because the later checks
// derive the level and the parent from it; then come the rules for a new or changed account, the
// name and the attributes.
Result<std::optional<AccountRefusal>> CheckAccount(Db& db, const AccountRecord& record, const QString& oldCode) {
    const QString code = record.code;
    if (code.trimmed().isEmpty())
        return refuse(AccountField::Code, u8("科目代码不能为空！"));
    if (HasBlankOrQuote(code))
        return refuse(AccountField::Code, u8("科目代码中不能有空格或单引号！"));
    // Level 0 means that the code's length fits no level of the code structure.
    if (db::AccountLevelOfCode(code) == 0)
        return refuse(AccountField::Code, u8("科目代码的长度与科目代码结构不符！"));
    std::optional<AccountRecord> old;
    if (!oldCode.isEmpty()) {
        auto read = ReadAccount(db, oldCode);
        if (!read)
            return read.error();
        // The account was there when the user opened it, so its absence is reported as a deletion
        // by someone else, not as a database error.
        if (!*read)
            return refuse(AccountField::None, u8("科目") + oldCode + u8("已不存在，可能已被其他用户删除。"));
        old = **read;
        auto changed = checkChange(db, record, *old);
        if (!changed)
            return changed.error();
        if (*changed)
            return changed;
    } else {
        auto fresh = checkNew(db, record);
        if (!fresh)
            return fresh.error();
        if (*fresh)
            return fresh;
    }
    auto name = checkName(db, record, oldCode);
    if (!name)
        return name.error();
    if (*name)
        return name;
    return checkAttributes(db, record);
}

Result<void> AddAccount(Db& db, const AccountRecord& input) {
    // Opened before the checks, so that what they find still holds when the rows are written.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    AccountRecord r = input;
    r.code = r.code.trimmed();
    const QString parent = db::ParentAccountCode(r.code);
    std::optional<AccountRecord> parentRecord;
    // The group must be replaced before CheckAccount runs, so that the checks see the value to be
    // stored. A parent code without an account is not refused here but in checkNew.
    if (!parent.isEmpty()) {
        auto p = ReadAccount(db, parent);
        if (!p)
            return p.error();
        parentRecord = *p;
        if (parentRecord)
            r.group = parentRecord->group;  // a sub-account is of its parent's group
    }
    auto refusal = CheckAccount(db, r, QString());
    if (!refusal)
        return refusal.error();
    if (*refusal)
        return Refusal((*refusal)->text);

    // A new account has no sub-accounts, so FDetail starts as true. These three values come before
    // those of recordValues, as in the column list below.
    Params values{r.code, db::AccountLevelOfCode(r.code), true};
    const Params rest = recordValues(r);
    values.insert(values.end(), rest.begin(), rest.end());
    if (auto ins = db.exec(QStringLiteral("INSERT INTO GLAcct (FAcctID, FLevel, FDetail, FAcctName, FHelperCode, FGroup, "
                                          "FDC, FClsID, FMutiCls, FCustomer, FDepartment, FEmployee, FForCy, FRateAdj, "
                                          "FQtyAux, FQtyUnit, FTrans, FJrnl, FBank, FInventory) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           values);
        !ins)
        return ins.error();

    // The bank-account mark: a sub-account of a bank account is one, as is
    // an account under the bank-deposit account of the parameters.
    if (db.columnExists(QStringLiteral("GLAcct"), QStringLiteral("FIsBankAc"))) {
        const QString bankAc = db::GetPrefOfDatabase(db, 21).toText().trimmed();
        // Either condition is enough: the parent carries the mark, or the code lies under the
        // account named in the parameters. A parent mark that cannot be read counts as not set.
        const bool isBank = (parentRecord && db.scalar(QStringLiteral("SELECT coalesce(FIsBankAc, 0) FROM GLAcct "
                                                                      "WHERE FAcctID = ?"),
                                                       {parent})
                                                 .valueOr(Value(false))
                                                 .toBool()) ||
                            db::IsUnderAccount(r.code, bankAc);
        if (auto u = db.exec(QStringLiteral("UPDATE GLAcct SET FIsBankAc = ? WHERE FAcctID = ?"), {isBank, r.code}); !u)
            return u.error();
    }

    // With its first sub-account the parent stops being a detail account; for a later one the
    // update changes nothing.
    if (parentRecord) {
        if (auto u = db.exec(QStringLiteral("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = ?"), {parent}); !u)
            return u.error();
        // The group template's matching goes down to the new sub-account.
        QStringList inherited;
        // These columns need not exist in every database, so just those present are copied, each
        // by its own UPDATE from the parent's row.
        for (const char* c : {"TqFwNumber", "TqAcctName", "TqDetail", "FIsCash"})
            if (db.columnExists(QStringLiteral("GLAcct"), QString::fromLatin1(c)))
                inherited << QStringLiteral("%1 = (SELECT p.%1 FROM GLAcct p WHERE p.FAcctID = ?)").arg(QLatin1String(c));
        for (const QString& set : inherited)
            if (auto u = db.exec(QStringLiteral("UPDATE GLAcct SET ") + set + QStringLiteral(" WHERE FAcctID = ?"),
                                 {parent, r.code});
                !u)
                return u.error();
        // Everyone with a right on the parent gets the same right on the new account. OR IGNORE
        // leaves a row that already exists as it is.
        if (auto rights = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcctRight (FID, FAcctID, FRight) "
                                                 "SELECT FID, ?, FRight FROM GLAcctRight WHERE FAcctID = ?"),
                                  {r.code, parent});
            !rights)
            return rights.error();
    } else if (db.tableExists(QStringLiteral("GLRight"))) {
        // A first-level account has no parent to copy from, so each FID in GLRight receives right
        // 1.
        if (auto rights = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcctRight (FID, FAcctID, FRight) "
                                                 "SELECT FID, ?, 1 FROM GLRight WHERE FID IS NOT NULL"),
                                  {r.code});
            !rights)
            return rights.error();
    }
    // Done before the commit, so the mark and the new account are stored together or not at all.
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

Result<void> ModifyAccount(Db& db, const QString& oldCode, const AccountRecord& input) {
    AccountRecord r = input;
    r.code = r.code.trimmed();
    // This first read just decides whether the lock is needed, as the lock must be taken before
    // the transaction. The account is read again inside it.
    auto before = ReadAccount(db, oldCode);
    if (!before)
        return before.error();
    if (!*before)
        return Refusal(u8("科目") + oldCode + u8("已不存在，可能已被其他用户删除。"));
    // The change of code and the switch to open items rewrite rows across
    // the set: they run under the key lock, taken before the transaction.
    const bool newCode = r.code != oldCode;
    std::optional<admin::KeyLockGuard> lock;
    if (newCode || (r.trans && !(*before)->trans)) {
        lock.emplace(false);
        // When the lock cannot be had, the change is refused before the transaction is opened.
        if (!*lock)
            return KeyLockRefusal();
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Another user may have changed or deleted the account since the first read; from here on this
    // record is the one compared with.
    auto old = ReadAccount(db, oldCode);
    if (!old)
        return old.error();
    if (!*old)
        return Refusal(u8("科目") + oldCode + u8("已不存在，可能已被其他用户删除。"));
    const QString parent = db::ParentAccountCode(oldCode);
    // The parent of the old code is also that of the new one, since checkChange refuses a code
    // under another parent. A group entered for a sub-account is replaced by its parent's.
    if (!parent.isEmpty()) {
        auto p = ReadAccount(db, parent);
        if (!p)
            return p.error();
        if (*p)
            r.group = (*p)->group;
    }
    auto refusal = CheckAccount(db, r, oldCode);
    if (!refusal)
        return refusal.error();
    if (*refusal)
        return Refusal((*refusal)->text);
    const bool switchToTrans = r.trans && !(*old)->trans;
    // The first read found open items already on, so no lock was taken, but they have been turned
    // off since. Going on would write the opening items without the lock.
    if (switchToTrans && !lock)
        return Refusal(u8("其他用户刚刚修改了该科目，请重新打开后再试。"));

    // The rename comes first, because the statements below look for the account under its new
    // code.
    if (newCode) {
        if (auto renamed = RenameAccountCode(db, oldCode, r.code); !renamed)
            return renamed;
    }
    Params values = recordValues(r);
    values.emplace_back(r.code);
    if (auto u = db.exec(QStringLiteral("UPDATE GLAcct SET %1 WHERE FAcctID = ?").arg(QLatin1String(kSetColumns)), values);
        !u)
        return u.error();
    // Carries the group to the accounts of every level below, not just the next one. CheckAccount
    // has already made sure that none of them is in use.
    if (r.group != (*old)->group) {
        if (auto u = db.exec(QStringLiteral("UPDATE GLAcct SET FGroup = ?1 WHERE length(FAcctID) > length(?2) AND "
                                            "substr(FAcctID, 1, length(?2)) = ?2 COLLATE NOCASE"),
                             {r.group, r.code});
            !u)
            return u.error();
    }
    if (switchToTrans) {
        auto written = writeOpeningOpenItems(db, r);
        if (!written)
            return written.error();
        // The balances need rebuilding when opening items were written for a period before the
        // current one. With period 1 written and current period 4 the first argument is 1 - 4 =
        // -3; with both periods equal the step is skipped.
        const int current = CurrentPeriodOf(db);
        if (written->rows > 0 && current > written->period)
            if (auto rebuilt = RunContactBalances(db, 1 - current, 2, true, true); !rebuilt)
                return rebuilt;
    }
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

// Refuses an account that the template protects, that has sub-accounts or that is in use. The
// order of the tests decides which reason the user sees when several apply.
Result<void> DeleteAccount(Db& db, const QString& code) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto there = exists(db, code);
    if (!there)
        return there.error();
    if (!*there)
        return Refusal(u8("科目") + code + u8("已不存在，可能已被其他用户删除。"));
    if (groupForbids(db, code, "FNotDel"))
        return Refusal(u8("集团应用模板禁止删除该会计科目。"));
    auto children = hasChildren(db, code);
    if (!children)
        return children.error();
    if (*children)
        return Refusal(u8("科目") + code + u8("有下级科目，不能删除。"));
    auto use = FindCodeUse(db, CodeKind::Account, code);
    if (!use)
        return use.error();
    if (!use->isEmpty())
        return Refusal(u8("科目") + code + u8("已有") + *use + u8("，不能删除。"));
    // Must come before the look at the parent's remaining sub-accounts, which would otherwise
    // still count the account being deleted.
    if (auto d = DeleteOwnedRows(db, CodeKind::Account, code); !d)
        return d;
    const QString parent = db::ParentAccountCode(code);
    if (!parent.isEmpty()) {
        auto others = hasChildren(db, parent);
        if (!others)
            return others.error();
        // When its last sub-account has gone, the parent becomes a detail account again, which
        // undoes the change AddAccount made with the first one.
        if (!*others) {
            if (auto u = db.exec(QStringLiteral("UPDATE GLAcct SET FDetail = 1 WHERE FAcctID = ?"), {parent}); !u)
                return u.error();
        }
    }
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

// Builds the text and leaves the asking to the caller; ModifyAccount renames without a question.
// The text names what keeps the old code, so the user can correct it by hand.
QString CodeChangeQuestion(const QString& oldCode, const QString& newCode) {
    return u8("科目代码将由") + oldCode + u8("改为") + newCode +
           u8("，凭证、余额、初始数据等都随之改变；凭证字、对方科目限制中的科目范围和报表公式仍使用原代码，需要时请自行修改。是否继续？");
}

}  // namespace qb::basedata
