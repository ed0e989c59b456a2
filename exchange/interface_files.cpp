/*
 * Writes the open set out as a format definition and four TAB-separated data files, and offers
 * small helpers that check a definition and take its lines apart. SaveFormatSetting keeps one
 * preference row current for the whole run, writes the general and calendar sections from it, then
 * handles accounts, currencies, vouchers and balances in turn: the section of a file first, then
 * its records. The field tables below join the two, since each section declares its columns from
 * the table while the records are built by hand in the same order. Accounts have to come before
 * balances, because the account pass collects the debit or credit side that the balance pass
 * needs. Each data file is gathered in a Writer and reaches its target name only on commit.
 */
#include "exchange/interface_files.h"

#include "common/messages.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/money.h"
#include "platform/profile/ini_file.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qb::exchange {

namespace {

// Gives -1 when the path has neither separator; the larger of the two positions wins, so mixed
// paths such as "C:\out/bal.dat" split at the last one of either kind.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// A field value: TAB, CR and LF become blanks.
QString field(QString text) {
    // One blank replaces one character, so the length stays the same. A TAB left in a value would
    // shift every later column, and a line end would split the record in two.
    for (QChar& ch : text)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return text;
}

// A decimal number without the zeros that end its fraction ("-0" is "0").
QString withoutTrailingZeros(QString t) {
    // Only a number with a decimal point is cut: "1200" must keep its zeros, while "12.00" loses
    // them and then the point.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // The minus is dropped only when nothing else is left: "-0.0000" is cut to "-0" and becomes
    // "0", but "-0.5000" stays "-0.5".
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Four decimals, group commas removed, then the closing zeros: "1,234.5000" becomes "1234.5".
QString moneyText(Money m) { return withoutTrailingZeros(m.toString(4).remove(QLatin1Char(','))); }

// The text of a stored value: plain numbers, True/False, empty for Null.
QString valueText(const Query& q, int col, bool money = false) {
    if (q.isNull(col))
        return QString();
    // The caller says which columns are amounts, and this comes before the test of the stored
    // type, so an amount is read as Money whatever type the column holds.
    if (money)
        return moneyText(q.getMoney(col));
    const Value v = q.value(col);
    if (v.type() == Value::Type::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Doubles go through PlainNumber so that no exponent form can reach the file.
    if (v.type() == Value::Type::Double)
        return PlainNumber(v.toDouble());
    return field(v.toText().trimmed());
}

// One data file in the making: open, then record per row, then commit. Records stay in memory
// until commit, and QSaveFile replaces the target only on its own commit, so a Writer destroyed
// earlier, as on a failed query, leaves an existing file as it was.
class Writer {
public:
    explicit Writer(const QString& path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::WriteOnly); }
    // A TAB follows the last field too, so a record of 7 fields carries 7 TABs. Every field is
    // cleaned here, which also covers callers that pass raw text such as account codes.
    void record(const QStringList& fields) {
        QString line;
        for (const QString& f : fields)
            line += field(f) + QLatin1Char('\t');
        m_bytes += ToGbk(line) + "\r\n";
        ++m_records;
    }
    // A short write cancels the save, so a truncated file never takes the place of the old one.
    // Call it once, after the last record.
    bool commit() {
        if (m_file.write(m_bytes) != m_bytes.size()) {
            m_file.cancelWriting();
            return false;
        }
        return m_file.commit();
    }
    QString errorString() const { return m_file.errorString(); }
    // Counts the records added so far, before any commit; callers use it to choose between the
    // "exported" and "no data" lines.
    int records() const { return m_records; }

private:
    QSaveFile m_file;
    QByteArray m_bytes;
    int m_records = 0;
};

using K = InterfaceKind;

// The order is the column order of the file. It must match the list built for each account in
// SaveFormatSetting, as nothing compares the two: a field moved here alone would declare the wrong
// column.
constexpr InterfaceField kAccountFields[] = {
    {"科目代码", K::Text}, {"科目级次", K::Number}, {"科目名称", K::Text}, {"科目类别", K::Number},
    {"借贷方向", K::Text}, {"数量单位", K::Text},   {"币别", K::Text}};
constexpr InterfaceField kCurrencyFields[] = {
    {"货币代码", K::Text}, {"货币名称", K::Text}, {"是否本位币", K::Flag}, {"折算方式", K::Text}};
// These 21 fields follow the SELECT of the voucher pass one for one, so a new field needs its
// column in the query, its value in the record and its entry here at the same position.
constexpr InterfaceField kVoucherFields[] = {
    {"期间", K::Number},          {"凭证日期", K::Date},        {"凭证字", K::Text},
    {"凭证号", K::Number},        {"摘要", K::Text},            {"科目代码", K::Text},
    {"货币代码", K::Text},        {"汇率", K::Number},          {"原币金额", K::Number, true},
    {"借方金额", K::Number, true}, {"贷方金额", K::Number, true}, {"数量", K::Number},
    {"单价", K::Number, true},    {"制单人", K::Text},          {"审核人", K::Text},
    {"过账人", K::Text},          {"附单据数", K::Number},      {"是否已过账", K::Flag},
    {"结算方式", K::Text},        {"结算号", K::Text},          {"分录号", K::Number}};
// After the four key fields come six groups of three, own currency, base currency, quantity: debit
// and credit movement, closing debit and credit, opening debit and credit. That makes 22 columns,
// and closing stands before opening.
constexpr InterfaceField kBalanceFields[] = {
    {"会计年度", K::Number},
    {"会计期间", K::Number},
    {"科目代码", K::Text},
    {"货币代码", K::Text},
    {"原币本期借方发生额", K::Number, true},
    {"本位币本期借方发生额", K::Number, true},
    {"本期借方数量", K::Number},
    {"原币本期贷方发生额", K::Number, true},
    {"本位币本期贷方发生额", K::Number, true},
    {"本期贷方数量", K::Number},
    {"原币期末借方余额", K::Number, true},
    {"本位币期末借方余额", K::Number, true},
    {"期末借方数量", K::Number},
    {"原币期末贷方余额", K::Number, true},
    {"本位币期末贷方余额", K::Number, true},
    {"期末贷方数量", K::Number},
    {"原币期初借方余额", K::Number, true},
    {"本位币期初借方余额", K::Number, true},
    {"期初借方数量", K::Number},
    {"原币期初贷方余额", K::Number, true},
    {"本位币期初贷方余额", K::Number, true},
    {"期初贷方数量", K::Number}};

// Entry n-1 belongs to file n of InterfaceFiles, whose slot 0 is the format definition; reordering
// this array would pair sections with the wrong paths.
const InterfaceDataFile kDataFiles[] = {{"科目", "account.dat", kAccountFields},
                                        {"货币", "cy.dat", kCurrencyFields},
                                        {"凭证", "voucher.dat", kVoucherFields},
                                        {"余额", "bal.dat", kBalanceFields}};

}  // namespace

// A number outside 1 to 4 is drawn to the nearest end, so 0 gives the accounts and 9 the balances.
const InterfaceDataFile& InterfaceData(int file) { return kDataFiles[std::clamp(file, 1, 4) - 1]; }

// The folder keeps its closing separator: "C:\out\bal.dat" gives "C:\out\" or "bal.dat". With no
// separator the folder is empty and the name is the whole path.
QString GetFileDir(const QString& path, bool folder) {
    const qsizetype i = lastSeparator(path);
    if (folder)
        return i < 0 ? QString() : path.left(i + 1);
    return i < 0 ? path : path.mid(i + 1);
}

// Walks past position-1 TABs and takes the text up to the next one. For "A", TAB, "B", TAB, column
// 2 is "B", and column 3 is the empty text after the closing TAB.
QString GetFStr(const QString& line, int position) {
    if (position <= 0)
        return QString();
    qsizetype start = 0;
    for (int col = 1; col < position; ++col) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0)
            return QString();
        start = tab + 1;
    }
    if (start > line.size())
        return QString();
    const qsizetype end = line.indexOf(QLatin1Char('\t'), start);
    // The last column may lack its closing TAB; it then runs to the end of the line.
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

// The result has exactly `count` entries, so callers can index it without a length check; parts
// beyond that are dropped. "a,b" with count 3 gives "a", "b", "".
QStringList GetTxtF(const QString& value, int count) {
    QStringList out;
    const QStringList parts = value.split(QLatin1Char(','));
    for (int i = 0; i < count; ++i)
        out << (i < parts.size() ? parts[i] : QString());
    return out;
}

// Shows its own message on each false result, so a caller need not add one. A file that cannot be
// opened counts no sections and gets the same message as one with the wrong content.
bool FileIni(const QString& path) {
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path)) {
        common::ShowInfo(QStringLiteral("必需选择存在的格式定义文件"));
        return false;
    }
    QFile f(path);
    int sections = 0;
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = FromGbk(f.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Splitting at LF leaves the CR of a CR LF line end, which would defeat the exact
            // comparison below.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // The whole line must match: a heading with blanks around it is not counted.
            if (line == QStringLiteral("[账套]") || line == QStringLiteral("[会计月历]"))
                ++sections;
        }
    }
    if (sections >= 2)
        return true;
    common::ShowInfo(QStringLiteral("当前文件") + path + QStringLiteral("\n\r") + QStringLiteral("不是标准格式定义文件"));
    return false;
}

// The length comes from the first day, so February gives 29 in 2024 and 28 in 2023. Month 0 or 13
// makes that day invalid and ends in an invalid date.
QDate MonthEdgeDate(int year, int month, bool last) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        return QDate();
    return last ? QDate(year, month, first.daysInMonth()) : first;
}

// Ten fixed decimals hide binary rounding: 0.1 + 0.2 prints as "0.3000000000" and becomes "0.3".
// Infinity and NaN have no plain decimal form and are written as "0".
QString PlainNumber(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return withoutTrailingZeros(QString::number(value, 'f', 10));
}

// The paths are used by position, slot 0 for the definition and 1 to 4 for the data files. There
// is no rollback across files: each data file is committed on its own, so a later failure leaves
// the earlier ones in place.
bool SaveFormatSetting(Db& db, const InterfaceFiles& files, const InterfaceProgress& progress) {
    // The progress callback is optional and may be an empty function, so every report goes through
    // this test.
    auto tell = [&](int value, const QString& line) {
        if (progress)
            progress(value, line);
    };
    const QString ini = files[0];
    const QString folder = GetFileDir(ini, true);
    // Shows the text and returns false, so that an error exit is a single return statement.
    auto fail = [&](const QString& text) {
        common::ShowInfo(text);
        return false;
    };
    auto put = [&](const QString& section, const QString& key, const QString& value) {
        return WriteProfileStringGbk(ini, section, key, value.trimmed());
    };

    // This query stays on its one row for the rest of the run, because p and pInt read from it as
    // late as the base currency. It must not be advanced or reused for another statement.
    auto pref = db.prepare(QStringLiteral("SELECT * FROM GLPref LIMIT 1"));
    if (!pref)
        return fail(pref.error().text);
    auto prow = pref->next();
    if (!prow)
        return fail(prow.error().text);
    if (!*prow) {
        // A set without a preference row is reported in the progress list only; no message box
        // appears.
        tell(0, QStringLiteral("账套没有数据,导出失败....."));
        return false;
    }
    // A column the table does not have reads as empty text, so a set lacking one still exports,
    // with that key left blank.
    auto p = [&](const char* column) {
        const int col = pref->columnIndex(QString::fromLatin1(column));
        return col < 0 ? QString() : valueText(*pref, col);
    };
    // A missing column and a stored Null both read as 0.
    auto pInt = [&](const char* column) {
        const int col = pref->columnIndex(QString::fromLatin1(column));
        return col < 0 || pref->isNull(col) ? 0 : int(pref->getInt(col));
    };
    tell(1, QString());
    const QString a = QStringLiteral("账套");
    // Month and day are padded to two digits each, so that the start date is always year plus four
    // digits: year 2003, month 4, day 1 gives "20030401".
    const QString two = QStringLiteral("%1").arg(pInt("FAcctYearBeginMonth"), 2, 10, QLatin1Char('0')) +
                        QStringLiteral("%1").arg(pInt("FAcctYearBeginDay"), 2, 10, QLatin1Char('0'));
    // The value -1 selects twelve calendar months further down; 0 is written to the definition as
    // an empty value, any other number as it stands.
    const int calendarMode = pInt("FPeriodByMonth");
    const std::vector<std::pair<QString, QString>> general = {
        {QStringLiteral("账套名称"), p("FCompany")},
        {QStringLiteral("单位名称"), p("FCompany")},
        {QStringLiteral("税务登记号"), p("FTax")},
        {QStringLiteral("开户银行及账号"), p("FBank")},
        {QStringLiteral("电话"), p("FPhone")},
        {QStringLiteral("地址"), p("FAddress")},
        {QStringLiteral("启用会计期"), QString::number(pInt("FStartYear")) + two},
        {QStringLiteral("启用会计期间"), p("FstartPeriod")},
        {QStringLiteral("会计年度"), p("FCurrYear")},
        {QStringLiteral("当前会计年度"), p("FCurrYear")},
        {QStringLiteral("当前会计期间"), p("FCurrPeriod")},
        {QStringLiteral("软件名称"), p("FDBName")},
        {QStringLiteral("软件版本"), p("FProgramVersion")},
        {QStringLiteral("账套号"), p("FDbVersion")},
        {QStringLiteral("会计期间按自然月划分"), calendarMode != 0 ? QString::number(calendarMode) : QString()},
        {QStringLiteral("每期天数"), p("FDaysPerPeriod")},
        {QStringLiteral("是否关闭初始化"), pInt("FClosed") != 0 ? QStringLiteral("True") : QStringLiteral("False")},
        {QStringLiteral("现金科目"), p("FCashAc")},
        {QStringLiteral("银行存款科目"), p("FBankAc")},
        {QStringLiteral("固定资产科目"), p("FAssetAc")},
        {QStringLiteral("累计折旧科目"), p("FDeprAc")},
        {QStringLiteral("本年利润科目"), p("FEarnAc")},
        {QStringLiteral("事业结余科目"), p("FWorkBalAc")},
        {QStringLiteral("经营结余科目"), p("FOperationBalAc")},
        {QStringLiteral("企业类型"), p("FCoType")},
        {QStringLiteral("账套类型"), p("FIsAdmin")},
        {QStringLiteral("是否工会"), pInt("FIsTypeGH") != 0 ? QStringLiteral("True") : QStringLiteral("False")},
    };
    for (const auto& [key, value] : general)
        if (!put(a, key, value))
            return fail(ini + QStringLiteral("：不能写入格式定义文件。"));
    tell(10, QStringLiteral("账套数据成功导出....."));

    const int year = pInt("FCurrYear");
    // The highest period with a row in GLBal decides the last flag of each calendar line; without
    // balances it is 0, and no period from 1 up is flagged.
    const int highest = int(db.scalar(QStringLiteral("SELECT MAX(FPeriod) FROM GLBal")).valueOr(Value(0)).toInt());
    const QString cal = QStringLiteral("会计月历");
    put(cal, QStringLiteral("期间数"), p("FPeriodsPerYear"));
    struct PeriodRow {
        int period;
        QDate start, end;
    };
    std::vector<PeriodRow> periods;
    {
        auto q = db.prepare(QStringLiteral("SELECT FPeriod, FStartDate, FEndDate FROM GLPeriod WHERE FYear = ? ORDER BY FPeriod"));
        if (!q)
            return fail(q.error().text);
        q->bind(1, year);
        if (auto r = q->forEach([&] { periods.push_back({int(q->getInt(0)), q->getDate(1), q->getDate(2)}); }); !r)
            return fail(r.error().text);
    }
    // This replaces the GLPeriod rows just read, so stored periods count only in the other modes.
    if (calendarMode == -1) {
        // Calendar months from the month and day the year begins on: the
        // set's own twelve periods (a year beginning in April runs from
        // April to March).
        periods.clear();
        for (int m = 1; m <= 12; ++m)
            periods.push_back({m, db::PeriodDate(db, year, m, 1), db::PeriodDate(db, year, m, 2)});
    } else if (periods.empty()) {
        // Reached only when the year has no stored periods: January to December of that year stand
        // in.
        for (int m = 1; m <= 12; ++m)
            periods.push_back({m, MonthEdgeDate(year, m, false), MonthEdgeDate(year, m, true)});
    }
    // Each line holds number, start, end and flag. With highest period 3, the line of period 2 in
    // a calendar year 2024 is "2,20240201,20240229,1", while period 4 ends in 0.
    for (const PeriodRow& r : periods)
        put(cal, QStringLiteral("期间%1").arg(r.period),
            QStringLiteral("%1,%2,%3,%4")
                .arg(r.period)
                .arg(r.start.toString(QStringLiteral("yyyyMMdd")), r.end.toString(QStringLiteral("yyyyMMdd")))
                .arg(r.period <= highest ? 1 : 0));
    tell(20, QStringLiteral("会计月历数据成功导出....."));

    // A data file's section: its name, then (after `extra`) its fields as
    // the table declares them.
    auto section = [&](int file, const std::vector<std::pair<QString, QString>>& extra = {}) {
        const InterfaceDataFile& d = InterfaceData(file);
        const QString name = QString::fromUtf8(d.section);
        const QString path = files[std::size_t(file)];
        const QString dir = GetFileDir(path, true);
        // Absolute paths are compared so that two spellings of one folder count as the same. The
        // bare file name is then written, which keeps the definition valid when the whole folder
        // is moved.
        const bool same = QDir(dir).absolutePath() == QDir(folder).absolutePath() || dir == folder;
        put(name, QStringLiteral("文件名"), same ? GetFileDir(path, false) : path);
        for (const auto& [key, value] : extra)
            put(name, key, value);
        put(name, QStringLiteral("字段数"), QString::number(d.fields.size()));
        // Field numbers start at 1, and the kind is written as its enum number: the first account
        // field becomes "科目代码,1,2", 2 standing for text. Changing the enum values changes the
        // files.
        for (std::size_t i = 0; i < d.fields.size(); ++i)
            put(name, QStringLiteral("字段%1").arg(i + 1),
                QStringLiteral("%1,%2,%3").arg(QString::fromUtf8(d.fields[i].name)).arg(i + 1).arg(int(d.fields[i].kind)));
    };
    // A data file from a query, one record per row; the lines said after it.
    auto rows = [&](int file, const QString& sql, const std::function<QStringList(const Query&)>& record,
                    const char* written, const char* none, int done) {
        // The Writer is local, so each return before commit drops what was gathered and leaves an
        // earlier file of that name untouched.
        Writer w(files[std::size_t(file)]);
        if (!w.open())
            return fail(files[std::size_t(file)] + QStringLiteral("：") + w.errorString());
        auto q = db.prepare(sql);
        if (!q)
            return fail(q.error().text);
        if (auto r = q->forEach([&] { w.record(record(*q)); }); !r)
            return fail(r.error().text);
        if (!w.commit())
            return fail(files[std::size_t(file)] + QStringLiteral("：") + w.errorString());
        // A table without rows still yields a committed, empty file; only the progress line
        // differs.
        tell(done, QString::fromUtf8(w.records() ? written : none));
        return true;
    };

    // Accounts.
    const int levels = pInt("FAcLevels");
    QStringList structure;
    int previous = 0;
    // FAcLen1 and the following columns are read as running total lengths, while the definition
    // wants the length each level adds: 4, 6, 8 becomes "4,2,2". No column beyond FAcLen6 is read.
    for (int l = 1; l <= levels && l <= 6; ++l) {
        const int length = pInt(QStringLiteral("FAcLen%1").arg(l).toLatin1().constData());
        structure << QString::number(length - previous);
        previous = length;
    }
    section(1, {{QStringLiteral("科目级数"), QString::number(levels)}, {QStringLiteral("科目结构"), structure.join(QLatin1Char(','))}});
    tell(25, QString());
    // Filled by the account query below and read in the balance pass, keyed by the code in upper
    // case; true means a debit account.
    QHash<QString, bool> debitSide;
    if (!rows(1, QStringLiteral("SELECT FAcctID, FAcctName, FGroup, FDC, FQtyUnit, FForCy FROM GLAcct ORDER BY FAcctID"),
              [&](const Query& q) {
                  const QString code = q.getText(0).trimmed();
                  const QString dc = q.getText(3).trimmed();
                  debitSide.insert(code.toUpper(), dc == QLatin1String("D") || dc == QLatin1String("1"));
                  // The level is not a column of the query but is worked out from the code, so
                  // from here on the record positions run one ahead of the query's.
                  return QStringList{code, QString::number(db::AccountLevelOfCode(code)), valueText(q, 1),
                                     valueText(q, 2), dc, valueText(q, 4), valueText(q, 5)};
              },
              "科目数据成功导出.....", "科目没有数据导出.....", 35))
        return false;

    // Currencies.
    section(2);
    tell(40, QString());
    const QString base = p("FBaseCy");
    // The row with the code "*" is kept out of the file. The base currency flag comes from
    // comparing each code with FBaseCy of the preference row.
    if (!rows(2, QStringLiteral("SELECT FCyID, FCyName, FOper FROM GLCy WHERE FCyID <> '*' ORDER BY rowid"),
              [&](const Query& q) {
                  const QString code = q.getText(0).trimmed();
                  return QStringList{code, valueText(q, 1), code == base ? QStringLiteral("1") : QStringLiteral("0"),
                                     valueText(q, 2)};
              },
              "货币数据成功导出.....", "货币没有数据导出.....", 50))
        return false;

    // Voucher entries.  The file has no field that marks a voided voucher,
    // so a voided one is left out: it would be a live voucher wherever the
    // file is read.
    section(3);
    tell(60, QString());
    if (!rows(3,
              QStringLiteral("SELECT FPeriod, FDate, FGroup, FNum, FExp, FAcctID, FCyID, FExchRate, FFcyAmt, FDebit, "
                             "FCredit, FQty, FPrice, FPreparer, FChecker, FPoster, FAttachment, coalesce(FPosted, 0), "
                             "FSettleCode, FSettleNo, FEntryID FROM GLVch WHERE coalesce(FDeleted, 0) = 0 "
                             "ORDER BY FPeriod, FGroup, FNum, FEntryID"),
              [&](const Query& q) {
                  // Null dates, rates and quantities are left empty rather than written as 0,
                  // while a Null posted flag counts as not posted through the coalesce in the
                  // query.
                  return QStringList{valueText(q, 0), q.isNull(1) ? QString() : q.getDate(1).toString(QStringLiteral("yyyy-MM-dd")),
                                     valueText(q, 2), valueText(q, 3), valueText(q, 4), valueText(q, 5), valueText(q, 6),
                                     q.isNull(7) ? QString() : PlainNumber(q.getDouble(7)), valueText(q, 8, true),
                                     valueText(q, 9, true), valueText(q, 10, true),
                                     q.isNull(11) ? QString() : PlainNumber(q.getDouble(11)), valueText(q, 12, true),
                                     valueText(q, 13), valueText(q, 14), valueText(q, 15), valueText(q, 16),
                                     q.getInt(17) != 0 ? QStringLiteral("True") : QStringLiteral("False"),
                                     valueText(q, 18), valueText(q, 19), valueText(q, 20)};
              },
              "凭证数据成功导出.....", "凭证没有数据导出.....", 70))
        return false;

    // Balances: the history, then the current year.
    section(4);
    tell(80, QString());
    // One Writer serves both passes, so history and current year end up in one file, and the
    // commit has to wait until the loop is done.
    Writer w(files[4]);
    if (!w.open())
        return fail(files[4] + QStringLiteral("：") + w.errorString());
    struct Amounts {
        Money beg, debit, credit, end;
    };
    for (const bool history : {true, false}) {
        // GLBal is queried without a year column, so the current year is put into the SELECT as a
        // constant; both passes then read the same column positions.
        const QString yearColumn = history ? QStringLiteral("FYear") : QString::number(year);
        const QString balTable = history ? QStringLiteral("GLBalHist") : QStringLiteral("GLBal");
        const QString qtyTable = history ? QStringLiteral("GLQtyBalHist") : QStringLiteral("GLQtyBal");
        // A missing balance table skips the pass without an error. A missing quantity table only
        // leaves the quantities at 0.
        if (!db.tableExists(balTable))
            continue;
        struct Qty {
            double debit, credit, beg, end;
        };
        QHash<QString, Qty> qty;  // year|period|ACCOUNT, the first row
        if (db.tableExists(qtyTable)) {
            auto q = db.prepare(QStringLiteral("SELECT %1, FPeriod, FAcctID, FDebit, FCredit, FBegQty, FEndQty FROM %2 "
                                               "WHERE FClsID = 0 ORDER BY rowid")
                                    .arg(yearColumn, qtyTable));
            if (!q)
                return fail(q.error().text);
            if (auto r = q->forEach([&] {
                    const QString key = QStringLiteral("%1|%2|%3").arg(q->getInt(0)).arg(q->getInt(1)).arg(q->getText(2).trimmed().toUpper());
                    // When several rows share year, period and account, the one with the lowest
                    // rowid is kept.
                    if (!qty.contains(key))
                        qty.insert(key, {q->getDouble(3), q->getDouble(4), q->getDouble(5), q->getDouble(6)});
                });
                !r)
                return fail(r.error().text);
        }
        struct BalRow {
            int year, period;
            QString account, currency;
            bool base;
            Amounts a;
        };
        // Hides the lambda of the same name until the end of the loop body.
        std::vector<BalRow> rows;
        // The last sort term puts the row with FBase set directly before the row without it for
        // the same currency. The pairing below rests on this order, so a change to the ORDER BY
        // changes which amounts are joined.
        auto q = db.prepare(QStringLiteral("SELECT %1, FPeriod, FAcctID, FCyID, coalesce(FBase, 0), FBegBal, FDebit, FCredit, "
                                           "FEndBal FROM %2 WHERE FClsID = 0 "
                                           "ORDER BY %3FPeriod, FAcctID, FClsID, FObjID, FCyID, (coalesce(FBase, 0) <> 0) DESC")
                                .arg(yearColumn, balTable, history ? QStringLiteral("FYear, ") : QString()));
        if (!q)
            return fail(q.error().text);
        if (auto r = q->forEach([&] {
                rows.push_back({int(q->getInt(0)), int(q->getInt(1)), q->getText(2).trimmed(), q->getText(3).trimmed(),
                                q->getInt(4) != 0,
                                {q->getMoney(5), q->getMoney(6), q->getMoney(7), q->getMoney(8)}});
            });
            !r)
            return fail(r.error().text);
        const int before = w.records();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Two rows make one record. A flagged row with 720 followed by an unflagged one with
            // 100 gives base 720 and own 100. An unflagged row with no flagged one before it
            // supplies both sets of amounts itself.
            const Amounts base = rows[i].a;
            Amounts own = base;
            if (rows[i].base) {
                if (i + 1 >= rows.size())
                    break;
                ++i;
                own = rows[i].a;
            }
            // Taken after the step forward, so for a pair it is the second row that gives year,
            // period, account and currency.
            const BalRow& r = rows[i];
            // An account missing from the exported chart is treated as a debit account.
            const bool debit = debitSide.value(r.account.toUpper(), true);
            const QString qkey = QStringLiteral("%1|%2|%3").arg(r.year).arg(r.period).arg(r.account.toUpper());
            const Qty qv = qty.value(qkey, Qty{0, 0, 0, 0});
            const QString zero = QStringLiteral("0");
            auto m = [](Money v) { return moneyText(v); };
            // Balances go to the side of the account, never to the side their sign suggests: the
            // stored amount is written with its own sign, and the three columns of the other side
            // are "0".
            const QString endQty = PlainNumber(qv.end), begQty = PlainNumber(qv.beg);
            w.record({QString::number(r.year), QString::number(r.period), r.account, r.currency,
                      m(own.debit), m(base.debit), PlainNumber(qv.debit),
                      m(own.credit), m(base.credit), PlainNumber(qv.credit),
                      debit ? m(own.end) : zero, debit ? m(base.end) : zero, debit ? endQty : zero,
                      debit ? zero : m(own.end), debit ? zero : m(base.end), debit ? zero : endQty,
                      debit ? m(own.beg) : zero, debit ? m(base.beg) : zero, debit ? begQty : zero,
                      debit ? zero : m(own.beg), debit ? zero : m(base.beg), debit ? zero : begQty});
        }
        // The record count runs on across both passes, so only the growth since the start of this
        // one tells whether it wrote anything.
        const bool any = w.records() > before;
        if (history)
            tell(90, any ? QStringLiteral("历史余额数据成功导出.....") : QStringLiteral("历史余额没有数据导出....."));
        else
            tell(95, any ? QStringLiteral("当年余额数据成功导出.....") : QStringLiteral("当年余额没有数据导出....."));
    }
    if (!w.commit())
        return fail(files[4] + QStringLiteral("：") + w.errorString());
    tell(100, QString());
    return true;
}

}  // namespace qb::exchange
