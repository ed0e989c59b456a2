/*
 * Finds the change-document lines for the journal and turns each into the texts of its grid row.
 * BuildJournalQuery joins condition texts and parameters into one statement, ReadJournalLines runs
 * it into plain JournalLine values, and a JournalRowTexts formats those one at a time. Its
 * constructor loads the code-table names and prepares the look-ups that cells() reruns line after
 * line, while department and account names are cached as they come up. A failure of the main query
 * goes back to the caller; look-up errors inside JournalRowTexts are cleared, so a row still comes
 * out.
 */
#include "assets/journal/journal_rows.h"

#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/sql/read_columns.h"
#include "platform/text/vb_format.h"

#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QChar kNul(QChar::Null);
const QString kJoin = QStringLiteral("  /  ");

// A number as the grid reads it: no exponent, no trailing zeros.
QString plainNumber(double v) {
    // Six decimals at most: 12.5 becomes 12.500000 and is cut back to 12.5. The test for the point
    // ends the loop once the point itself is gone, so 100 does not shrink to 1.
    QString t = QString::number(v, 'f', 6);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    // A negative value too small for six decimals can end up as -0 after the trimming.
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

QString plainMoney(Money m) {
    QString t = m.toString(4);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

// A full share is left unmarked: 100 gives nothing, 60 gives a blank and 60%. The tolerance
// absorbs floating-point residue in the rates.
QString rateSuffix(double rate) {
    return std::abs(rate - 100.0) < 1e-9 ? QString() : QLatin1Char(' ') + plainNumber(rate) + QLatin1Char('%');
}

bool sameText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A prepared statement run again and again with new values.
struct Prepared {
    // Empty when the statement could not be prepared, for example because its table is absent;
    // each() then reports false and onRow is not called.
    std::optional<Query> q;
    void prepare(Db& db, const QString& sql) {
        auto r = db.prepare(sql);
        if (r)
            q.emplace(std::move(*r));
        else
            ClearCurrentError();
    }
    // Calls onRow for each row; false when the statement is missing or fails.
    template <class F>
    bool each(const Params& params, F&& onRow) {
        if (!q)
            return false;
        // Must come before the binding: SQLite refuses new values while a statement is part-way
        // through its rows.
        q->reset();
        q->bindAll(params);
        bool ok = true;
        while (true) {
            auto more = q->next();
            if (!more) {
                ClearCurrentError();
                ok = false;
                break;
            }
            if (!*more)
                break;
            if (!onRow(*q))
                break;
        }
        // Needed after an early stop by onRow, which would otherwise leave the statement open on
        // its remaining rows.
        q->reset();
        return ok;
    }
};

// One row of a split table, in a common shape for departments and accounts; department rows carry
// class 2 and no item.
struct Split {
    QString acct;
    int cls = 0;
    QString item;
    double rate = 0;
};

}  // namespace

struct JournalRowTexts::Lookups {
    Prepared voucher, card, currencies, docDepts, docExpenses, docContras, balance, balDepts, balExpenses,
        balContras;
};

QString DepreciationMethodText(int method) {
    switch (method) {
    case 0: return u("不计提折旧");
    case 1: return u("平均年限法");
    case 2: return u("工作量法");
    case 3: return u("双倍余额递减法");
    case 4: return u("年数总和法");
    default: return u("未知");
    }
}

QString UseStatusText(int status) {
    switch (status) {
    case 1: return u("使用中");
    case 2: return u("未使用");
    case 3: return u("不需用");
    case 4: return u("经营性租出");
    default: return u("未知");
    }
}

JournalQuery BuildJournalQuery(int viewPeriod, const QString& preparerSql, const Params& preparerParams,
                               const QString& filterSql, const Params& filterParams) {
    JournalQuery q;
    QString keys = QStringLiteral("SELECT DISTINCT FAVch.FPeriod, FAVch.FType, FAVch.FTypeNum FROM FAVch WHERE 1 ");
    keys += preparerSql;
    // Parameters are positional, so they are collected in the order the texts are appended:
    // preparer, period, filter. Moving one text without its values would bind them to the wrong
    // marks.
    q.params = preparerParams;
    if (viewPeriod > 0) {
        keys += QStringLiteral(" AND COALESCE(FAVch.FPosted, 0) <> 0 AND FAVch.FPeriod = ? ");
        q.params.push_back(viewPeriod);
    } else {
        keys += QStringLiteral(" AND COALESCE(FAVch.FPosted, 0) = 0 ");
    }
    keys += filterSql;
    for (const Value& v : filterParams)
        q.params.push_back(v);
    // The join on document keys is what brings in lines that miss the conditions themselves.
    // ContinuesDocument looks at neighbours only, so it depends on this order, in which lines of a
    // document with one date stand together.
    q.sql = QStringLiteral(
                "SELECT d.FSerial, d.FPeriod, d.FType, d.FTypeNum, d.fDate, d.FChecker, d.FPoster, d.FPreparer, "
                "d.FPosted, d.FAlterID, d.FGroup, d.FNum, d.FAssetID, d.FOrgVal, d.FAccumDepr, %1, d.FSalVage, "
                "d.FLife, d.FDeprMethod, d.FGroupID, d.FStatus FROM FAVch AS d INNER JOIN (%2) AS lst "
                "ON lst.FPeriod = d.FPeriod AND lst.FType = d.FType AND lst.FTypeNum = d.FTypeNum "
                "ORDER BY d.FPeriod, d.fDate, d.FType, d.FTypeNum, d.FAssetID")
                .arg(QStringLiteral("d.FAccumDevalue"), keys);
    return q;
}

Result<std::vector<JournalLine>> ReadJournalLines(Db& db, const JournalQuery& query) {
    QString sql = query.sql;
    // Sets made before the impairment provision have no impairment column.
    if (!db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAccumDevalue")))
        sql.replace(QStringLiteral("d.FAccumDevalue"), QStringLiteral("0"));
    // The literal 0 takes the column's place, so the positions read below hold for both kinds of
    // database.
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(query.params);
    std::vector<JournalLine> lines;
    auto r = q->forEach([&] {
        JournalLine l;
        ReadColumns(*q, 0, l.serial, l.period, l.type, l.typeNum, l.date, l.checker, l.poster, l.preparer,
                    l.posted);
        // A null method stays unset rather than becoming 0, so cells() adds no name for it.
        if (!q->isNull(9))
            l.alterId = int(q->getInt(9));
        ReadColumns(*q, 10, l.group, l.num, l.assetId, l.orgVal, l.accumDepr, l.accumDevalue, l.salvage,
                    l.life, l.deprMethod, l.groupId, l.status);
        lines.push_back(std::move(l));
    });
    if (!r)
        return r.error();
    return lines;
}

bool ContinuesDocument(const std::vector<JournalLine>& lines, std::size_t i) {
    // Guards the look-ahead: the last line, and any index in an empty list, continues nothing.
    // Written as i + 1 because size() - 1 would wrap round on an empty list.
    if (i + 1 >= lines.size())
        return false;
    const JournalLine& a = lines[i];
    const JournalLine& b = lines[i + 1];
    return a.period == b.period && a.type == b.type && a.typeNum == b.typeNum;
}

JournalRowTexts::JournalRowTexts(Db& db, bool keepDecimals)
    : m_db(db), m_keepDecimals(keepDecimals), m_q(std::make_unique<Lookups>()) {
    // These two accounts decide which voucher entry lends its summary to the row; see cells().
    m_assetAc = db::GetPrefOfDatabase(db, 22).toText().trimmed();
    m_deprAc = db::GetPrefOfDatabase(db, 23).toText().trimmed();
    // A table that cannot be read leaves its map empty, and the codes it would explain then show
    // as blank names.
    const auto readNames = [&](const char* sql, auto&& put) {
        auto q = db.prepare(QString::fromLatin1(sql));
        if (!q) {
            ClearCurrentError();
            return;
        }
        if (!q->forEach([&] { put(*q); }))
            ClearCurrentError();
    };
    readNames("SELECT FAlterID, FAlterName FROM FAAlter", [&](Query& q) {
        if (!q.isNull(0))
            m_alterNames.insert(int(q.getInt(0)), q.getText(1));
    });
    readNames("SELECT FGroupID, FGroupName FROM FAGroup", [&](Query& q) {
        if (!q.isNull(0))
            m_groupNames.insert(int(q.getInt(0)), q.getText(1));
    });
    readNames("SELECT FCyID, FCyName FROM GLCy", [&](Query& q) { m_cyNames.insert(q.getText(0).toUpper(), q.getText(1)); });
    // The order of these conditions must match the parameter lists key and balKey in cells().
    const QString key = QStringLiteral(" WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ?");
    const QString balKey = QStringLiteral(" WHERE FPeriod = ? AND FAssetID = ?");
    Lookups& l = *m_q;
    l.voucher.prepare(db, QStringLiteral("SELECT FEntryID, FAcctID, FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? "
                                         "AND FNum = ? ORDER BY FEntryID"));
    l.card.prepare(db, QStringLiteral("SELECT FAssetName, FJobUnit FROM FACard WHERE FAssetID = ?"));
    l.currencies.prepare(db, QStringLiteral("SELECT FCyID, FExchRate, FOrgValFor FROM FAVchFor") + key);
    l.docDepts.prepare(db, QStringLiteral("SELECT FDeptID, FRate FROM FAVchDept") + key);
    l.docExpenses.prepare(
        db, QStringLiteral("SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FAVchExpense") + key);
    l.balance.prepare(db, QStringLiteral("SELECT FDeprMethod, FGroupID, FStatus FROM FABal") + balKey);
    l.balDepts.prepare(db, QStringLiteral("SELECT FDeptID, FRate FROM FABalDept") + balKey);
    l.balExpenses.prepare(
        db, QStringLiteral("SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FABalExpense") + balKey);
    // If either table is absent, both statements stay unprepared; the contra rows then read as
    // none and their cells come out empty.
    if (db.tableExists(QStringLiteral("FAVchDevalue")) && db.tableExists(QStringLiteral("FABalDevalue"))) {
        l.docContras.prepare(db, QStringLiteral("SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FAVchDevalue") + key);
        l.balContras.prepare(db, QStringLiteral("SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FABalDevalue") + balKey);
    }
}

// Defined here because unique_ptr can delete Lookups only where that type is complete.
JournalRowTexts::~JournalRowTexts() = default;

QString JournalRowTexts::amount(Money m) const {
    return plainMoney(m_keepDecimals ? m : common::RoundToWhole(m));
}

QString JournalRowTexts::deptName(const QString& code) {
    auto it = m_deptNames.find(code.toUpper());
    // An empty answer is cached too, so an unknown code costs one look-up per object, not one per
    // row.
    if (it == m_deptNames.end()) {
        it = m_deptNames.insert(code.toUpper(), db::GetItemName(m_db, 2, code));
        ClearCurrentError();
    }
    return *it;
}

QString JournalRowTexts::accountName(const QString& acct, int cls, const QString& item) {
    // Tabs keep the parts apart: without them account 10 with class 12 and account 101 with class
    // 2 would share a key.
    const QString key = acct.toUpper() + QLatin1Char('\t') + QString::number(cls) + QLatin1Char('\t') + item.toUpper();
    auto it = m_accountNames.find(key);
    if (it == m_accountNames.end()) {
        it = m_accountNames.insert(key, db::AccountFullName(m_db, acct, cls, item, true, false));
        ClearCurrentError();
    }
    return *it;
}

// Cells are filled by fixed index, matching the columns of the two headings; an index left alone
// stays an empty text.
std::array<QString, kFAJournalCols> JournalRowTexts::cells(const JournalLine& line) {
    std::array<QString, kFAJournalCols> c;
    Lookups& l = *m_q;
    const Params key{line.period, line.type, line.typeNum, line.assetId};
    const Params balKey{line.period, line.assetId};
    c[0] = QString::number(line.serial);
    c[1] = QString::number(line.period);
    c[2] = QString::number(line.type);
    c[3] = line.checker;
    c[4] = line.poster;
    c[5] = line.preparer;
    c[6] = line.date.isValid() ? VbFormatDate(line.date, QStringLiteral("yyyy/mm/dd")) : QString();
    switch (line.type) {
    case 0: c[7] = u("增加："); break;
    case 10: c[7] = u("减少："); break;
    case 2: c[7] = u("其他："); break;
    default: break;
    }
    if (line.alterId)
        c[7] += m_alterNames.value(*line.alterId);
    c[8] = QString::number(line.typeNum);

    // The voucher: its number and the summary of its asset entries (else
    // of any entry).
    bool voucher = false;
    QString assetExp, anyExp;
    l.voucher.each({line.period, line.group, line.num}, [&](Query& q) {
        // Entries arrive by number, and the voucher counts only if the first one is entry 0.
        // Otherwise its number and summary stay blank.
        if (!voucher && q.getInt(0) != 0)
            return false;
        voucher = true;
        const QString exp = q.getText(2);
        if (exp.trimmed().isEmpty())
            return true;
        if (anyExp.isEmpty())
            anyExp = exp;
        const QString acct = q.getText(1).trimmed();
        if (assetExp.isEmpty() && !acct.isEmpty() && (sameText(acct, m_assetAc) || sameText(acct, m_deprAc)))
            assetExp = exp;
        // Reading goes on until an entry on one of the two accounts from the preferences gives a
        // summary; the first non-blank summary of any entry is kept as the fallback.
        return assetExp.isEmpty();
    });
    if (voucher) {
        c[9] = line.group.trimmed().isEmpty() ? QString::number(line.num)
                                              : line.group + QLatin1Char('-') + QString::number(line.num);
        c[12] = assetExp.isEmpty() ? anyExp : assetExp;
    }
    c[10] = line.assetId;
    QString jobUnit;
    l.card.each({line.assetId}, [&](Query& q) {
        c[11] = q.getText(0);
        jobUnit = q.getText(1);
        return false;
    });

    if (!line.orgVal.isZero()) {
        QStringList names, rates, amounts;
        l.currencies.each(key, [&](Query& q) {
            // An unknown currency still adds an empty name, which keeps names, rates and amounts
            // aligned by position.
            names << m_cyNames.value(q.getText(0).trimmed().toUpper());
            rates << plainNumber(q.isNull(1) ? 1.0 : q.getDouble(1));
            amounts << VbFormat(q.getMoney(2), QStringLiteral("Standard"));
            return true;
        });
        c[13] = names.join(kJoin);
        c[14] = rates.join(kJoin);
        c[15] = amounts.join(kJoin);
    }
    // Debit and credit: the cost as signed, depreciation and impairment the
    // other way round; each shown as a magnitude.
    if (line.orgVal.isNegative())
        c[17] = amount(-line.orgVal);
    else if (!line.orgVal.isZero())
        c[16] = amount(line.orgVal);
    // A movement of -300 shows as 300 under debit in cell 18, one of 300 under credit in cell 19;
    // zero leaves both blank.
    if (line.accumDepr.isNegative())
        c[18] = amount(-line.accumDepr);
    else if (!line.accumDepr.isZero())
        c[19] = amount(line.accumDepr);
    if (line.accumDevalue.isNegative())
        c[20] = amount(-line.accumDevalue);
    else if (!line.accumDevalue.isZero())
        c[21] = amount(line.accumDevalue);
    if (!line.salvage.isZero())
        c[22] = VbFormat(line.salvage, QStringLiteral("Standard"));
    if (line.life != 0) {
        // Only an other change is marked as a difference: 12 more periods read +12, while an
        // addition of 60 reads 60. A negative value brings its own sign.
        c[23] = (line.type == 2 && line.life > 0 ? QStringLiteral("+") : QString()) + plainNumber(line.life);
        if (line.deprMethod == 2)
            c[23] += jobUnit;
    }

    // Reductions stop here: cells 24 and up describe the state after the change and stay blank for
    // them.
    if (line.type != 0 && line.type != 2)
        return c;

    // The splits of the document.
    std::vector<Split> depts, expenses, contras;
    l.docDepts.each(key, [&](Query& q) {
        depts.push_back({q.getText(0), 2, QString(), q.isNull(1) ? 1.0 : q.getDouble(1)});
        return true;
    });
    const auto readAccounts = [](Prepared& p, const Params& k, std::vector<Split>& out) {
        p.each(k, [&](Query& q) {
            out.push_back({q.getText(0), int(q.getInt(1)), q.getText(2), q.getDouble(3)});
            return true;
        });
    };
    readAccounts(l.docExpenses, key, expenses);
    readAccounts(l.docContras, key, contras);

    // Additions show all of these; an other change clears the flag of what equals the asset's
    // balance of the same period, so unchanged properties stay blank.
    bool showMethod = true, showGroup = true, showStatus = true, showDepts = true, showExpenses = true,
         showContras = true;
    if (line.type == 2) {
        bool found = false;
        l.balance.each(balKey, [&](Query& q) {
            found = true;
            showMethod = int(q.getInt(0)) != line.deprMethod;
            showGroup = int(q.getInt(1)) != line.groupId;
            showStatus = int(q.getInt(2)) != line.status;
            return false;
        });
        if (!found)
            showMethod = showGroup = showStatus = true;
        // The balance's rows each need a partner of the same rate in the
        // document; a balance without rows always counts as different.
        const auto differs = [](Prepared& p, const Params& k, const std::vector<Split>& doc, bool dept) {
            // Take two codes with balance shares of 60 and 40 and document shares of 50 and 50:
            // the first has no partner within 1e-9, the loop stops and the cell is shown. With 60
            // and 40 on both sides it stays blank.
            bool any = false, differ = false;
            p.each(k, [&](Query& q) {
                any = true;
                const QString acct = q.getText(0);
                const int cls = dept ? 2 : int(q.getInt(1));
                const QString item = dept ? QString() : q.getText(2);
                const double rate = dept ? (q.isNull(1) ? 1.0 : q.getDouble(1)) : q.getDouble(3);
                bool partner = false;
                for (const Split& s : doc)
                    if (sameText(s.acct, acct) && (dept || (s.cls == cls && sameText(s.item, item))))
                        partner = std::abs(s.rate - rate) < 1e-9;
                differ = !partner;
                return !differ;
            });
            return differ || !any;
        };
        showDepts = differs(l.balDepts, balKey, depts, true);
        showExpenses = differs(l.balExpenses, balKey, expenses, false);
        showContras = differs(l.balContras, balKey, contras, false);
    }
    if (showMethod)
        c[24] = DepreciationMethodText(line.deprMethod);
    if (showGroup)
        c[25] = m_groupNames.value(line.groupId);
    if (showStatus)
        c[26] = UseStatusText(line.status);
    if (showDepts) {
        QStringList t;
        for (const Split& d : depts)
            t << deptName(d.acct) + rateSuffix(d.rate);
        c[27] = t.join(kJoin);
    }
    const auto accountCells = [&](const std::vector<Split>& rows, QString& codes, QString& names) {
        QStringList a, b;
        for (const Split& s : rows) {
            const QString item = s.item.trimmed();
            // An item of * stands for none: account 6602 at 100 reads 6602, with item 01 at 60 it
            // reads 6602 - 01 60%.
            a << s.acct + (item == QLatin1String("*") ? QString() : QStringLiteral(" - ") + item) + rateSuffix(s.rate);
            b << accountName(s.acct, s.cls, item) + rateSuffix(s.rate);
        }
        codes = a.join(kJoin);
        names = b.join(kJoin);
    };
    if (showExpenses)
        accountCells(expenses, c[28], c[29]);
    if (showContras)
        accountCells(contras, c[30], c[31]);
    return c;
}

QString JournalRowTexts::rowText(const JournalLine& line) {
    QString text;
    for (const QString& cell : cells(line))
        text += cell + kNul;
    return text;
}

}  // namespace qb::assets
