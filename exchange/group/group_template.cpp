/*
 * Receives a group template document into the account set. ReceiveGroupTemplate asks before it
 * replaces an earlier profile, then runs a Receipt inside one write transaction: the match columns
 * are reset, the template tables emptied, and profile, organisations, accounts and controls filled
 * in that order. The accounts step also writes to the chart itself; an account the chart cannot
 * take is noted and passed over, while a database error ends the run. The running step's name is
 * shared between the two, so a failure can be logged with the place where it stopped.
 */
#include "exchange/group/group_template.h"

#include "admin/admin_globals.h"
#include "basedata/account_maintenance.h"
#include "basedata/code_columns.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "platform/sql/db.h"

#include <optional>
#include <vector>

namespace qb::exchange::group {

using xml_table::ValueRecord;
using xml_table::ValueTable;
using xml_table::XmlTableDocument;

namespace {

const QString kAcct = QStringLiteral("GLAcct");

// One column that a receipt drops and adds again, with its declared type.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* type;
};
// In the order they are dropped and added again.
constexpr AddedColumn kMatchColumns[] = {
    {"GLAcct", "FNotAdd", "YESNO"},         {"GLAcct", "FNotModi", "YESNO"},
    {"GLAcct", "FNotDel", "YESNO"},         {"GLAcct", "FNumber", "TEXT(80)"},
    {"GLAcct", "TqDetail", "YESNO"},        {"GLAcct", "TqFwNumber", "TEXT(80)"},
    {"GLAcct", "TqAcctName", "TEXT(80)"},   {"GLObj", "TqFwNumber", "TEXT(80)"},
    {"GLObj", "TqObjName", "TEXT(80)"},     {"GLCls", "TqSelect", "YESNO"},
};

struct TableLayout {
    const char* name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;
};

// The type text is passed on as it stands, so a constraint such as the NOT NULL of FNumber travels
// inside it.
std::vector<ColumnDef> defs(std::initializer_list<std::pair<const char*, const char*>> cols) {
    std::vector<ColumnDef> out;
    for (const auto& [name, type] : cols)
        out.push_back({QString::fromLatin1(name), QString::fromLatin1(type), false, {}});
    return out;
}

const TableLayout& repProfileLayout() {
    static const TableLayout t{"Q_RepProfile",
                               defs({{"Fdate", "DATETIME"},
                                     {"FCurrencyFnumber", "TEXT(80)"},
                                     {"FCurrencyFname", "TEXT(80)"},
                                     {"FFwNumber", "TEXT(80)"},
                                     {"FFwName", "TEXT(80)"},
                                     {"FTCPIP", "TEXT(80)"},
                                     {"FTradeNumber", "TEXT(80)"},
                                     {"FtradeName", "TEXT(80)"}}),
                               {}};
    return t;
}

// Only Q_HYAccount has a key, FNumber. The tables are built on the first call and shared by later
// ones.
const std::vector<TableLayout>& templateTables() {
    static const std::vector<TableLayout> t{
        {"Q_HYAccount",
         defs({{"FTradeNumber", "TEXT(80)"},
               {"FDC", "TEXT(10)"},
               {"FGroupId", "SMALLINT"},
               {"FName", "TEXT(255)"},
               {"FNumber", "TEXT(80) NOT NULL"},
               {"FNotAdd", "SMALLINT"},
               {"FNotModi", "SMALLINT"},
               {"FNotDel", "SMALLINT"},
               {"FRootNumber", "TEXT(80)"},
               {"FDetail", "SMALLINT"},
               {"FLevel", "SMALLINT"},
               {"FParentNumber", "TEXT(80)"},
               {"F2000AcctNumber", "TEXT(80)"}}),
         {QStringLiteral("FNumber")}},
        {"Q_Control",
         defs({{"CheckBeforePost", "YESNO"},
               {"ExplanationEachEntry", "YESNO"},
               {"NoOverBud", "SMALLINT"},
               {"VchGroupByYear", "YESNO"},
               {"VchSameCurrency", "YESNO"},
               {"VoucherSettleType", "YESNO"},
               {"ClosePnl", "YESNO"},
               {"StopAllCheck", "YESNO"},
               {"IsForbidUNpost", "YESNO"},
               {"IsForbidUnSettle", "YESNO"},
               {"FIsUseModel", "YESNO"}}),
         {}},
        {"Q_FrameWork",
         defs({{"FFwNumber", "TEXT(80)"},
               {"FPeriods", "SMALLINT"},
               {"FName", "TEXT(80)"},
               {"FTradeNumber", "TEXT(80)"},
               {"FIsUseModel", "YESNO"},
               {"FDatabaseType", "YESNO"},
               {"FBaseCurrencyNumber", "TEXT(3)"},
               {"FIsControlAcct", "YESNO"},
               {"FIsCombineByRate", "YESNO"}}),
         {}},
    };
    return t;
}

// Creates the table, or empties it when it is there.
Result<void> createOrEmpty(Db& db, const TableLayout& t) {
    const QString name = QString::fromLatin1(t.name);
    // An existing table loses its rows but keeps the columns it has, so a change to the layouts
    // above does not reach account sets that already hold the table.
    if (db.tableExists(name)) {
        if (auto r = db.exec(QStringLiteral("DELETE FROM ") + Db::quoteName(name)); !r)
            return r.error();
        return {};
    }
    return db.createTable(name, t.columns, t.primaryKey);
}

// Bit values of the template: -1 yes, 0 no.
int flag(const Value& v) { return IsNoValue(v) ? 0 : -1; }

// Not the opposite of IsNoValue: a text that is neither 是 nor 否 is neither yes nor no. For such a
// text flag() gives -1 while the answer here is false, so the two cannot be swapped.
bool isYesValue(const Value& v) {
    if (v.type() == Value::Type::Text)
        return v.toText().trimmed() == QStringLiteral("是");
    if (v.type() == Value::Type::Bool || v.isNumeric())
        return v.toDouble() != 0;
    return false;
}

QString textOf(const Value& v) { return v.isMissing() ? QString() : v.toText(); }

// The number of an organisation record: "FFwNumber", else "FNumber".
QString organisationNumber(const ValueRecord& r) {
    // The presence of the field decides, not its content: a record with an empty FFwNumber gives
    // an empty number and FNumber is not looked at.
    return r.exists(QStringLiteral("FFwNumber")) ? textOf(r.item(QStringLiteral("FFwNumber")))
                                                 : textOf(r.item(QStringLiteral("FNumber")));
}

// The column of `columns` named like the field (names compare without case).
QString columnFor(const QStringList& columns, const QString& field) {
    // The answer has the table's own spelling, so callers can compare it exactly and use it to
    // spot a column they have already filled.
    for (const QString& c : columns)
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// Names are quoted into the statement and values bound by position, so both lists must have the
// same length and order.
Result<void> insertRow(Db& db, const QString& table, const QStringList& columns, const Params& values) {
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << Db::quoteName(c);
        marks << QStringLiteral("?");
    }
    auto r = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(Db::quoteName(table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values);
    if (!r)
        return r.error();
    return {};
}

// Asks the database and not the layouts above, because a table left from an earlier receipt keeps
// its own columns.
QStringList columnNames(Db& db, const QString& table) {
    QStringList names;
    for (const ColumnInfo& c : db.columns(table))
        names << c.name;
    return names;
}

// A missing table and a failed count both read as 0, which callers take as no earlier profile.
std::int64_t profileRows(Db& db) {
    if (!db.tableExists(QStringLiteral("Q_RepProfile")))
        return 0;
    return db.scalar(QStringLiteral("SELECT count(*) FROM Q_RepProfile")).valueOr(Value(0)).toInt();
}

// What the question rests on: the earlier profile, as text.
QString profileSnapshot(Db& db) {
    // An empty answer is kept for "no profile rows". A profile whose five fields are all blank
    // still gives four separators, and rows that cannot be read give "?", so the caller can test
    // for an earlier profile with isEmpty().
    if (profileRows(db) == 0)
        return {};
    const auto p = LastRepProfile(db);
    return p ? QStringList{p->fwNumber, p->fwName, p->tcpip, p->tradeNumber, p->tradeName}.join(QChar(1))
             : QStringLiteral("?");
}

// The receipt's writes, inside the caller's transaction.
class Receipt {
public:
    // Holds references only: the database, document, choice, log and step text belong to the
    // caller and must outlive the object.
    Receipt(Db& db, const XmlTableDocument& doc, const TemplateChoice& choice, RunLog& log, QString& step)
        : m_db(db), m_doc(doc), m_choice(choice), m_log(log), m_step(step) {}

    // The order matters: accounts() writes the match columns of GLAcct, and the later steps insert
    // into the template tables, so columns and tables are prepared first. Each step returns at its
    // first error, and the caller then does not commit.
    Result<void> run() {
        if (auto r = resetColumns(); !r)
            return r;
        if (!m_db.tableExists(QStringLiteral("Q_RepProfile"))) {
            if (auto r = createOrEmpty(m_db, repProfileLayout()); !r)
                return r;
        } else if (auto r = m_db.exec(QStringLiteral("DELETE FROM Q_RepProfile")); !r) {
            return r.error();
        }
        for (const TableLayout& t : templateTables())
            if (auto r = createOrEmpty(m_db, t); !r)
                return r;
        m_log.progress(1);
        m_log.clearLines();

        // Set before the work starts, because the caller reads it after a failure to name the
        // step. A failure in the preparation above leaves it empty.
        m_step = QStringLiteral("公用表T_Repprofile");
        if (auto r = profile(); !r)
            return r;
        m_log.progress(20);
        m_log.line(QStringLiteral("集团应用公用表T_Repprofile成功导入......"));

        m_step = QStringLiteral("公用表FrameWork");
        if (auto r = organisations(); !r)
            return r;
        m_log.progress(30);
        m_log.line(QStringLiteral("集团应用公用表FrameWork成功导入......"));

        m_step = QStringLiteral("科目表HYAccount");
        if (auto r = accounts(); !r)
            return r;
        m_log.progress(60);
        // Refused accounts do not fail the receipt. Each gets its own line, followed by the
        // totals: with 50 records read, 3 refused and 12 added, the last line shows 50, 3 and 12.
        // The other 35 were already in the chart.
        if (m_refused.isEmpty()) {
            m_log.line(QStringLiteral("集团应用科目表HYAccount成功导入......"));
        } else {
            for (const QString& line : m_refused)
                m_log.line(line);
            m_log.line(QStringLiteral("集团应用科目表HYAccount导入%1个集团科目，其中%2个未引入科目表，新增科目%3个......")
                           .arg(m_records)
                           .arg(m_refused.size())
                           .arg(m_added));
        }

        m_step = QStringLiteral("作账控制表Control");
        if (auto r = controls(); !r)
            return r;
        m_log.line(QStringLiteral("集团应用作账控制表Control成功导入......"));
        return {};
    }

private:
    // Dropping a column throws away its values, which clears the account, organisation and class
    // matches made for the earlier template. That is the loss the question in ReceiveGroupTemplate
    // warns about.
    Result<void> resetColumns() {
        for (const AddedColumn& c : kMatchColumns) {
            const QString table = QString::fromLatin1(c.table);
            const QString column = QString::fromLatin1(c.column);
            if (m_db.columnExists(table, column))
                if (auto r = m_db.dropColumn(table, column); !r)
                    return r;
            if (auto r = m_db.addColumn(table, {column, QString::fromLatin1(c.type), false, {}}); !r)
                return r;
        }
        return {};
    }

    Result<void> profile() {
        const ValueTable t = m_doc.table(QStringLiteral("T_RepProfile"));
        // No profile record is not an error: the table stays empty, and the next receipt will find
        // no earlier profile to ask about.
        if (t.count() == 0)
            return {};
        const ValueRecord& r = t.item(0);
        QStringList cols;
        Params values;
        // The first field to reach a column wins. FFwNumber and FNumber lead to the same column,
        // so a record with both would otherwise list it twice.
        auto set = [&](const char* column, Value v) {
            const QString c = QString::fromLatin1(column);
            if (cols.contains(c))
                return;
            cols << c;
            values.push_back(std::move(v));
        };
        for (int i = 0; i < r.count(); ++i) {
            const QString& f = r.name(i);
            const Value& v = r.valueAt(i);
            // Organisation and trade are taken from the user's choice, the remaining fields from
            // the record. A chosen value is stored only when the record has the matching field;
            // otherwise its column is not filled. Field names are compared with case here, and
            // fields not named below are passed over.
            if (f == QLatin1String("FFwNumber") || f == QLatin1String("FNumber"))
                set("FFwNumber", m_choice.fwNumber);
            else if (f == QLatin1String("FFwName"))
                set("FFwName", m_choice.fwName);
            else if (f == QLatin1String("FTradeNumber"))
                set("FTradeNumber", m_choice.tradeNumber);
            else if (f == QLatin1String("FTradeName"))
                set("FtradeName", m_choice.tradeName);
            else if (f == QLatin1String("FCurrencyNumber"))
                set("FCurrencyFnumber", v);
            else if (f == QLatin1String("FCurrencyName"))
                set("FCurrencyFname", v);
            else if (f == QLatin1String("FTCPIP"))
                set("FTCPIP", v);
            else if (f == QLatin1String("Fdate"))
                set("Fdate", v);
        }
        // A record without one known field has nothing to list in an INSERT, yet it still gets a
        // row, so that the next receipt counts an earlier profile and asks before replacing it.
        if (cols.isEmpty())
            return m_db.exec(QStringLiteral("INSERT INTO Q_RepProfile DEFAULT VALUES")).ok()
                       ? Result<void>()
                       : Result<void>(Error::data(QStringLiteral("不能写入Q_RepProfile")));
        return insertRow(m_db, QStringLiteral("Q_RepProfile"), cols, values);
    }

    Result<void> organisations() {
        // These fields are stored as -1 or 0, whatever form the document gives them; the fields in
        // the next list are stored as they come.
        static const char* const kBits[] = {"FIsUseModel", "FDatabaseType", "FIsControlAcct", "FIsCombineByRate"};
        static const char* const kFields[] = {"FPeriods", "FName", "FTradeNumber", "FBaseCurrencyNumber"};
        const ValueTable t = m_doc.table(QStringLiteral("FrameWork"));
        for (const ValueRecord& r : t.records()) {
            // The number is always written, even when empty. The other columns are listed only
            // when the record has the field, so an absent one is not filled.
            QStringList cols{QStringLiteral("FFwNumber")};
            Params values{organisationNumber(r)};
            for (const char* f : kFields)
                if (r.exists(QString::fromLatin1(f))) {
                    cols << QString::fromLatin1(f);
                    values.push_back(r.item(QString::fromLatin1(f)));
                }
            for (const char* f : kBits)
                if (r.exists(QString::fromLatin1(f))) {
                    const Value v = r.item(QString::fromLatin1(f));
                    cols << QString::fromLatin1(f);
                    // A null stays null, so an unanswered setting is not turned into a yes or no.
                    values.push_back(v.isNull() ? v : Value(flag(v)));
                }
            if (auto ins = insertRow(m_db, QStringLiteral("Q_FrameWork"), cols, values); !ins)
                return ins;
        }
        return {};
    }

    Result<void> accounts() {
        const int levels = common::CurrentSession.codeLevels;
        const QStringList hyColumns = columnNames(m_db, QStringLiteral("Q_HYAccount"));
        const ValueTable t = m_doc.childTable(QStringLiteral("HYAccount"), m_choice.tradeNumber);
        // Records are taken in document order, and each is checked against the chart as the
        // earlier ones left it. A sub-account can therefore rest on a parent added a moment
        // before, but not on one that comes later.
        for (const ValueRecord& r : t.records()) {
            const QString number = textOf(r.item(QStringLiteral("FNumber")));
            const Value given = r.item(QStringLiteral("F2000AcctNumber"));
            // A filled F2000AcctNumber is the chart code, trimmed. Otherwise the code is made from
            // the template number: 1001.01.02 with three code levels becomes 10010102.
            const QString code =
                given.isMissing() || given.toText().trimmed().isEmpty() ? DelPlot(number, levels) : given.toText().trimmed();
            ++m_records;
            auto refusal = matchAccount(r, code, number);
            // Two kinds of "no" come back: an error ends the whole receipt, while a text is a
            // refusal, which is noted before the loop goes on. A refused account is still stored
            // in Q_HYAccount below.
            if (!refusal)
                return refusal.error();
            if (!refusal->isEmpty())
                m_refused << QStringLiteral("集团科目%1“%2”（科目代码%3）未引入：%4")
                                 .arg(number, textOf(r.item(QStringLiteral("FName"))), code, *refusal);

            QStringList cols;
            Params values;
            for (int i = 0; i < r.count(); ++i) {
                const QString field = r.name(i);
                // ItemList has no column in Q_HYAccount, so without this test the check below
                // would stop the receipt.
                if (field.trimmed().compare(QLatin1String("ItemList"), Qt::CaseInsensitive) == 0)
                    continue;
                const QString column = columnFor(hyColumns, field);
                // Stricter than controls(), which skips fields it does not know: here one unknown
                // field ends the receipt with an error.
                if (column.isEmpty())
                    return Error::data(QStringLiteral("Q_HYAccount没有字段%1。").arg(field));
                if (cols.contains(column))
                    continue;
                const Value& v = r.valueAt(i);
                Value stored = v;
                // Directions become D or C and yes or no become -1 or 0. The text must match
                // exactly, without trimming; any other text is stored unchanged.
                if (v.type() == Value::Type::Text) {
                    const QString s = v.toText();
                    if (s == QStringLiteral("借"))
                        stored = QStringLiteral("D");
                    else if (s == QStringLiteral("贷"))
                        stored = QStringLiteral("C");
                    else if (s == QStringLiteral("是"))
                        stored = -1;
                    else if (s == QStringLiteral("否"))
                        stored = 0;
                }
                cols << column;
                values.push_back(stored);
            }
            if (auto ins = insertRow(m_db, QStringLiteral("Q_HYAccount"), cols, values); !ins)
                return ins;
        }
        return {};
    }

    // The template account's class as a number the chart can hold; none
    // when it is missing or no such whole number.
    static std::optional<int> groupNumber(const Value& v) {
        if (v.isMissing())
            return std::nullopt;
        bool ok = false;
        const qlonglong n = v.toText().trimmed().toLongLong(&ok);
        // 12 passes; 0, 40000 and a text such as 1.5 or abc give no number.
        if (!ok || n < 1 || n > 32767)
            return std::nullopt;
        return int(n);
    }

    // Why the chart cannot take the template account's class: empty when
    // it is a class of the chart editor or one the set's chart already
    // uses (a preset chart's own classes).
    Result<QString> unknownGroup(const Value& groupId) {
        // Serves only the message, which shows (空) in place of a blank class.
        const bool given = !groupId.isMissing() && !groupId.toText().trimmed().isEmpty();
        if (const std::optional<int> group = groupNumber(groupId)) {
            if (!basedata::AccountGroupName(*group).isEmpty())
                return QString();
            // Reached only when the class has a valid number but no name in the chart editor. One
            // account already using it is enough.
            auto used = m_db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FGroup = ? LIMIT 1"), {*group});
            if (!used)
                return used.error();
            if (!used->isMissing())
                return QString();
        }
        return QStringLiteral("科目类别%1不是本系统的科目类别。").arg(given ? groupId.toText().trimmed() : QStringLiteral("(空)"));
    }

    // The class an account of the chart gets: a sub-account its parent's
    // (as the chart editor gives it), a first-level account the template's.
    Result<int> chartGroup(const QString& code, int group) {
        // An empty parent code marks a first-level account.
        const QString parent = db::ParentAccountCode(code);
        if (parent.isEmpty())
            return group;
        auto v = m_db.scalar(QStringLiteral("SELECT FGroup FROM GLAcct WHERE FAcctID = ?"), {parent});
        if (!v)
            return v.error();
        // A parent that is not in the chart, or has no class of its own, leaves the template's
        // class in force.
        return v->isMissing() ? group : int(v->toInt());
    }

    // The chart side of one template account: added when missing; when
    // present and a detail template account, the account and every
    // sub-account get the template's number, class, direction and flags.
    // The chart takes it only as its editor would: an account added with a
    // code of the code structure, its parent present, a name; a class the
    // chart knows (a sub-account's its parent's) and a direction of 借 or 贷;
    // the class or direction of an account in use is not changed.  The
    // answer is then why not (nothing written), else empty.
    Result<QString> matchAccount(const ValueRecord& r, const QString& code, const QString& number) {
        const Value groupId = r.item(QStringLiteral("FGroupID"));
        const QString dcText = textOf(r.item(QStringLiteral("FDC"))).trimmed();
        // Any text other than 借 gives C, also an unknown one. Both paths below test dcKnown before
        // they write, so this fallback does not reach the chart; keep that test ahead of any new
        // write.
        const QString dc = dcText == QStringLiteral("借") ? QStringLiteral("D") : QStringLiteral("C");
        const bool dcKnown = dcText == QStringLiteral("借") || dcText == QStringLiteral("贷");
        const QString badDc = QStringLiteral("余额方向“%1”不是借或贷。").arg(dcText);
        const int notAdd = flag(r.item(QStringLiteral("FNotAdd")));
        const int notModi = flag(r.item(QStringLiteral("FNotModi")));
        const int notDel = flag(r.item(QStringLiteral("FNotDel")));
        const int detail = flag(r.item(QStringLiteral("FDetail")));
        auto found = m_db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {code});
        if (!found)
            return found.error();
        const bool groupGiven = !groupId.isMissing() && !groupId.toText().trimmed().isEmpty();
        if (found->isMissing()) {
            // Only a class that is given but is no usable number is refused at once. A blank one
            // goes on as 0, so that CheckAccount can first object to the account itself;
            // unknownGroup then refuses the blank class.
            if (groupGiven && !groupNumber(groupId))
                return unknownGroup(groupId);
            basedata::AccountRecord record;
            record.code = code;
            record.name = textOf(r.item(QStringLiteral("FName")));
            auto group = chartGroup(code, groupNumber(groupId).value_or(0));
            if (!group)
                return group.error();
            record.group = *group;
            record.dc = dc;
            // Three outcomes: an error ends the receipt, a reason is handed back as the refusal
            // text, and no reason lets the account go on.
            auto refusal = basedata::CheckAccount(m_db, record, QString());
            if (!refusal)
                return refusal.error();
            if (*refusal)
                return (*refusal)->text;
            auto unknown = unknownGroup(groupId);
            if (!unknown || !unknown->isEmpty())
                return unknown;
            if (!dcKnown)
                return badDc;
            // The order must follow the column list of the insert below. The last two values are
            // FDetail and FDeleted: a new account starts as a detail account that is not deleted,
            // while the template's own detail flag goes to TqDetail.
            const Params values{code,  number, r.item(QStringLiteral("FName")), record.group,
                                dc,    notAdd, notModi, notDel, detail, db::AccountLevelOfCode(code), true, false};
            if (auto ins = insertRow(m_db, kAcct,
                                     {QStringLiteral("FAcctID"), QStringLiteral("FNumber"), QStringLiteral("FAcctName"),
                                      QStringLiteral("FGroup"), QStringLiteral("FDC"), QStringLiteral("FNotAdd"),
                                      QStringLiteral("FNotModi"), QStringLiteral("FNotDel"), QStringLiteral("TqDetail"),
                                      QStringLiteral("FLevel"), QStringLiteral("FDetail"), QStringLiteral("FDeleted")},
                                     values);
                !ins)
                return ins.error();
            ++m_added;
            // The parent, when the chart has it, is no longer a detail account.
            const QString parent = db::ParentAccountCode(code);
            if (!parent.isEmpty())
                if (auto u = m_db.exec(QStringLiteral("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = ?"), {parent}); !u)
                    return u.error();
            return QString();
        }
        // An account already in the chart is left as it is when its template account is not a
        // detail one, and this does not count as a refusal. A blank FDetail is treated the same
        // way, since only an explicit yes passes.
        if (!isYesValue(r.item(QStringLiteral("FDetail"))))
            return QString();
        auto unknown = unknownGroup(groupId);
        if (!unknown || !unknown->isEmpty())
            return unknown;
        if (!dcKnown)
            return badDc;
        // groupNumber has a value here, because unknownGroup answers with an empty text only after
        // it found a valid number.
        auto group = chartGroup(code, *groupNumber(groupId));
        if (!group)
            return group.error();
        // The accounts whose class or direction the template changes keep
        // them while they are in use, as in the chart editor.
        auto q = m_db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE substr(FAcctID, 1, length(?1)) = ?1 AND "
                                             "(coalesce(FGroup, 0) <> ?2 OR upper(trim(coalesce(FDC, ''))) <> ?3) "
                                             "ORDER BY FAcctID"));
        if (!q)
            return q.error();
        // For code 1001 the prefix test takes in 1001 itself and sub-accounts such as 100101.
        // Accounts that already have the new class and direction are not selected, so their use
        // does not stand in the way. A null class counts as 0 and a null direction as blank, so
        // both count as changed.
        q->bindAll({code, *group, dc});
        QStringList changed;
        // The codes are collected first, so that the queries of the use check do not run inside
        // this statement's loop.
        if (auto w = q->forEach([&] { changed << q->getText(0); }); !w)
            return w.error();
        // One account in use refuses the whole group: if 100101 has entries and its direction
        // would change, 1001 and its other sub-accounts do not get the new number and flags
        // either.
        for (const QString& account : changed) {
            auto use = basedata::FindCodeUse(m_db, basedata::CodeKind::Account, account, 0, true);
            if (!use)
                return use.error();
            if (!use->isEmpty())
                return QString(QStringLiteral("科目") + account + QStringLiteral("已有") + *use +
                               QStringLiteral("，不能修改核算属性。"));
        }
        // The seven plain marks take the values 1 to 7, so ?8 is the last one, the code. A value
        // added to the SET list must shift that number as well. The account names of the chart are
        // left alone.
        auto u = m_db.exec(QStringLiteral("UPDATE GLAcct SET FNumber = ?, FGroup = ?, FDC = ?, FNotAdd = ?, FNotModi = ?, "
                                          "FNotDel = ?, TqDetail = ? WHERE substr(FAcctID, 1, length(?8)) = ?8"),
                           {number, *group, dc, notAdd, notModi, notDel, detail, code});
        if (!u)
            return u.error();
        return QString();
    }

    Result<void> controls() {
        const QStringList columns = columnNames(m_db, QStringLiteral("Q_Control"));
        const ValueTable t = m_doc.table(QStringLiteral("Control"));
        for (const ValueRecord& r : t.records()) {
            QStringList cols;
            Params values;
            // Stays 0 when the record has no CheckBeforePost field, which then switches the
            // voucher check off in GLPref below.
            Value checkBeforePost = 0;
            for (int i = 0; i < r.count(); ++i) {
                const QString column = columnFor(columns, r.name(i));
                // Unknown and repeated fields are skipped. FIsUseModel is held back because the
                // user's choice, added after the loop, takes the place of the document's value.
                if (column.isEmpty() || cols.contains(column) || column == QLatin1String("FIsUseModel"))
                    continue;
                const int v = flag(r.valueAt(i));
                cols << column;
                values.push_back(v);
                if (column == QLatin1String("CheckBeforePost"))
                    checkBeforePost = v;
            }
            cols << QStringLiteral("FIsUseModel");
            values.push_back(m_choice.useModel ? -1 : 0);
            if (auto ins = insertRow(m_db, QStringLiteral("Q_Control"), cols, values); !ins)
                return ins;
            // There is no WHERE, so every GLPref row is set. With several Control records the last
            // one decides.
            if (auto u = m_db.exec(QStringLiteral("UPDATE GLPref SET fCheckVch = ?"), {checkBeforePost.toInt() != 0}); !u)
                return u.error();
        }
        return {};
    }

    Db& m_db;
    const XmlTableDocument& m_doc;
    const TemplateChoice& m_choice;
    RunLog& m_log;
    QString& m_step;
    int m_records = 0;    // template accounts read
    int m_added = 0;      // added to the chart
    QStringList m_refused;  // one line per account the chart did not take
};

}  // namespace

// Only an explicit no counts: the text 否 with or without spaces around it, false, or a numeric
// zero. An empty text and the text "0" are not a no, so flag() turns them into -1.
bool IsNoValue(const Value& v) {
    if (v.type() == Value::Type::Text)
        return v.toText().trimmed() == QStringLiteral("否");
    if (v.type() == Value::Type::Bool || v.isNumeric())
        return v.toDouble() == 0;
    return false;
}

QList<Organisation> TemplateOrganisations(const XmlTableDocument& doc) {
    QList<Organisation> out;
    const ValueTable orgs = doc.table(QStringLiteral("FrameWork"));
    for (const ValueRecord& r : orgs.records()) {
        Organisation o;
        o.number = organisationNumber(r);
        o.name = textOf(r.item(QStringLiteral("FName")));
        o.tradeNumber = textOf(r.item(QStringLiteral("FTradeNumber")));
        const Value use = r.item(QStringLiteral("FIsUseModel"));
        // A missing field means the model is not used; the test comes first so that absence is not
        // taken for a yes. Any value present that is not an explicit no counts as yes.
        o.useModel = !use.isMissing() && !IsNoValue(use);
        out.append(o);
    }
    return out;
}

QString TemplateTradeName(const XmlTableDocument& doc, const QString& tradeNumber) {
    const ValueTable trades = doc.table(QStringLiteral("Trade"));
    // The first trade with exactly this number gives the name; with no match the answer is empty.
    for (const ValueRecord& r : trades.records())
        if (textOf(r.item(QStringLiteral("FTradeNumber"))) == tradeNumber)
            return textOf(r.item(QStringLiteral("FTradeName")));
    return {};
}

QString DelPlot(const QString& code, int levels) {
    QString out = code;
    for (int i = 0; i < levels; ++i) {
        const int dot = out.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        out.remove(dot, 1);
    }
    return out;
}

// The presence of a column is the sign, not its content: resetColumns adds both columns, so after
// a receipt these two are true even while no account has a number or a matched organisation.
bool HasTemplateAccounts(Db& db) { return db.columnExists(kAcct, QStringLiteral("FNumber")); }
bool HasTemplateOrganisations(Db& db) { return db.columnExists(kAcct, QStringLiteral("TqFwNumber")); }

std::optional<RepProfile> LastRepProfile(Db& db) {
    if (!db.tableExists(QStringLiteral("Q_RepProfile")))
        return std::nullopt;
    // The highest rowid stands for the latest profile. A missing table, a failed query and an
    // empty table all give the same empty answer, so callers cannot tell them apart.
    auto q = db.prepare(QStringLiteral("SELECT FFwNumber, FFwName, FTCPIP, FTradeNumber, FtradeName FROM Q_RepProfile "
                                       "ORDER BY rowid DESC LIMIT 1"));
    if (!q)
        return std::nullopt;
    auto row = q->next();
    if (!row || !*row)
        return std::nullopt;
    return RepProfile{q->getText(0), q->getText(1), q->getText(2), q->getText(3), q->getText(4)};
}

// False means either that the user declined, with nothing logged, or that the receipt failed, with
// a message shown and the step logged.
bool ReceiveGroupTemplate(Db& db, const XmlTableDocument& doc, const TemplateChoice& choice, RunLog& log) {
    QString step;
    // Optional so that it can start after the question and be ended before a message box appears.
    std::optional<common::WaitScope> wait;
    // Captures by reference, so it logs the step as it stands when the failure happens and not the
    // empty text of now.
    auto fail = [&](const Error& e) {
        wait.reset();
        common::ShowMessageBox(e.text, common::MsgStyle::Information, admin::ProductTitle());
        log.line(QStringLiteral("集团系统模板导入:") + step + QStringLiteral("出错"));
        log.progress(-1);
        return false;
    };
    // Taken before the question, so that the transaction can compare it with what is stored by
    // then.
    const QString before = profileSnapshot(db);
    const bool hadProfile = !before.isEmpty();
    // The second button, Cancel, is the default, so a hasty Enter does not discard the earlier
    // template and its matches.
    if (hadProfile &&
        common::ShowMessageBox(QStringLiteral("有上次引入的模板文件,是否覆盖?(如覆盖，则要重新匹配科目及核算项目)"),
                               common::MsgStyle::OkCancel | common::MsgStyle::Information |
                                   common::MsgStyle::DefaultButton2,
                               admin::ProductTitle()) != common::MsgResult::Ok)
        return false;

    wait.emplace();
    // The transaction ends before any message is shown.
    auto written = [&]() -> Result<void> {
        WriteTransaction tx(db);
        // Checked before the first read, since the comparison below counts only while the
        // transaction holds other writers off.
        if (!tx.active())
            return tx.beginError();
        // Another workstation may have received a template while the
        // question was open: what the user agreed to replace is gone.
        if (profileSnapshot(db) != before)
            return Error::data(QStringLiteral("另一工作站刚刚引入了集团应用模板，请重新接收模板。"));
        Receipt receipt(db, doc, choice, log, step);
        // Only a run that got through all steps reaches the commit.
        if (auto r = receipt.run(); !r)
            return r;
        return tx.commit();
    }();
    if (!written)
        return fail(written.error());
    // Sent after the commit, so 100 is shown only for a template that is stored. The closing -1 is
    // also the last progress value after a failure.
    log.progress(100);
    log.progress(-1);
    wait.reset();
    return true;
}

}  // namespace qb::exchange::group
