/*
 * Reads, checks and saves the column layout of the bank salary file, collects a period's pay rows
 * by it, and writes text lines to disk. ReadBankFileRows turns the stored layout into one SQL
 * query over the employee table it builds first, and BankCellText fits a single value to its
 * column's width. For the export, BankTextLine joins a row's cell texts as BankTextSettings say,
 * and WriteBankTextFile stores the finished lines. The settings live in an INI section. Money is
 * handled in raw ten-thousandths, and text widths are bytes, not characters.
 */
#include "payroll/bank/bank_file.h"

#include "db/ini_settings.h"
#include "payroll/pay_worktables.h"
#include "platform/file_replace.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <cmath>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The PATempEmployee column of an attribute item's FEmpField.
QString AttributeColumn(const QString& field) {
    // ReadBankFileRows joins the result into SQL text, so only these fixed names may come back. An
    // unknown field gives an empty string, which that method reports as a deleted item.
    const QString f = field.trimmed();
    if (f.compare(u("FEmpID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FObjID");
    if (f.compare(u("FEmpName"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FObjName");
    if (f.compare(u("FBankAccount"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FBankAccount");
    if (f.compare(u("FID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FID");
    return QString();
}

// Stops at 10^18, the largest power of ten a signed 64-bit integer holds; an n of 0 or less gives
// 1.
std::int64_t Pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n && i < 18; ++i)
        p *= 10;
    return p;
}

}  // namespace

// NULL columns come back as empty text or 0, and FSerialID settles the order of rows that share an
// FSNO.
Result<std::vector<BankFileLayoutRow>> ReadBankLayout(Db& db) {
    auto q = db.prepare(QStringLiteral("SELECT coalesce(FItemName, ''), coalesce(FItemType, 0), coalesce(FItemLen, 0), "
                                       "coalesce(FPointLen, 0), coalesce(FPayItemID, '') FROM BankPayFile "
                                       "WHERE FSNO > 0 ORDER BY FSNO, FSerialID"));
    if (!q)
        return q.error();
    std::vector<BankFileLayoutRow> rows;
    if (auto r = q->forEach([&] {
            BankFileLayoutRow row;
            row.name = q->getText(0);
            const int kind = int(q->getInt(1));
            // A stored type other than 0 or 1 is taken as an amount.
            row.kind = kind == 0 ? BankColumnKind::Constant : kind == 1 ? BankColumnKind::Attribute : BankColumnKind::Amount;
            ReadColumns(*q, 2, row.length, row.decimals, row.payItem);
            rows.push_back(row);
        });
        !r)
        return r.error();
    return rows;
}

// A failed query gives 0 as well, with which CheckBankLayout finds no bank account column.
int BankAccountItem(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT FItemID FROM PAItem WHERE FEmpField = 'FBankAccount' AND "
                                      "coalesce(FDeleted, 0) = 0 ORDER BY FSNO LIMIT 1"));
    return v && !v->isMissing() ? int(v->toInt()) : 0;
}

// Rows are tested in order and the first fault ends the check. The two rules about the whole
// layout, exactly one amount and a bank account column, come last. With bankItem 0 no row can
// match, so the layout is refused.
std::optional<BankLayoutFault> CheckBankLayout(const std::vector<BankFileLayoutRow>& rows, int bankItem) {
    int amounts = 0;
    bool bank = false;
    for (int i = 0; i < int(rows.size()); ++i) {
        const BankFileLayoutRow& r = rows[std::size_t(i)];
        if (r.name.trimmed().isEmpty())
            return BankLayoutFault{i, u("请输入字段名称！")};
        if (r.length == 0)
            return BankLayoutFault{i, u("请输入字段长度！")};
        // Leaves room for the point and one integer digit: 2 decimals need a length of 4, which
        // gives BankIntegerWidth 4 - 3 = 1. The rule holds for 0 decimals too, so the shortest
        // amount is 2 wide.
        if (r.kind == BankColumnKind::Amount && r.decimals + 2 > r.length)
            return BankLayoutFault{i, u("小数位数至少比总长度小2！")};
        if (r.kind != BankColumnKind::Constant && r.payItem.trimmed().isEmpty())
            return BankLayoutFault{i, u("请选择工资项目！")};
        if (r.kind == BankColumnKind::Constant && r.payItem.trimmed().isEmpty())
            return BankLayoutFault{i, u("请输入常数值！")};
        if (r.kind == BankColumnKind::Amount)
            ++amounts;
        if (r.kind != BankColumnKind::Constant && bankItem != 0 && r.payItem.trimmed() == QString::number(bankItem))
            bank = true;
    }
    if (amounts != 1)
        return BankLayoutFault{-1, u("必须且只能选择一个数字型工资项目！")};
    if (!bank)
        return BankLayoutFault{-1, u("无银行账号字段！")};
    return std::nullopt;
}

// The rows are numbered afresh from 1 in list order, whatever FSNO they had before. Table rows
// with an FSNO of 0 or below stay. A failure returns before the commit, so the delete does not
// stand without its inserts.
Result<void> SaveBankLayout(Db& db, const std::vector<BankFileLayoutRow>& rows) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("DELETE FROM BankPayFile WHERE FSNO > 0")); !r)
        return r.error();
    auto q = db.prepare(QStringLiteral("INSERT INTO BankPayFile (FSNO, FItemName, FItemType, FItemLen, FPointLen, "
                                       "FPayItemID) VALUES (?, ?, ?, ?, ?, ?)"));
    if (!q)
        return q.error();
    for (int i = 0; i < int(rows.size()); ++i) {
        const BankFileLayoutRow& r = rows[std::size_t(i)];
        // Decimals are stored only for amounts. A constant keeps its outer blanks, since it is
        // output as it stands, while an item id is trimmed.
        q->bindAll({i + 1, r.name.trimmed(), int(r.kind), r.length, r.kind == BankColumnKind::Amount ? r.decimals : 0,
                    r.kind == BankColumnKind::Constant ? r.payItem : r.payItem.trimmed()});
        auto done = q->exec();
        q->reset();
        if (!done)
            return done.error();
    }
    return tx.commit();
}

// With a length of 10 and 2 decimals, 3 characters go to the point and the decimals and 7 remain.
// A layout that has not passed CheckBankLayout can give a value below 0.
int BankIntegerWidth(const BankFileLayoutRow& row) {
    if (row.kind != BankColumnKind::Amount)
        return row.length;
    return row.decimals > 0 ? row.length - (row.decimals + 1) : row.length;
}

QString BankCellText(const BankFileLayoutRow& row, const Value& value, bool* cut) {
    if (cut)
        *cut = false;
    if (row.kind == BankColumnKind::Amount) {
        Money v = value.isMissing() ? Money() : value.toMoney();
        if (v.isNegative()) {
            if (cut)
                *cut = true;
            v = Money();
        }
        const int w = std::max(0, BankIntegerWidth(row));
        // 10^14 times 10000 is 10^18 and still fits 64 bits. From a width of 15 the limit would be
        // 10^19, which overflows and which no raw amount could reach, so no cut is needed.
        if (w < 15) {
            const std::int64_t limit = Pow10(w) * 10000;  // raw ten-thousandths
            if (v.raw() >= limit) {
                // The remainder drops the leading digits and keeps the decimals. With length 8 and
                // 2 decimals the width is 5 and the limit 1000000000, so 123456.78 (raw
                // 1234567800) becomes 234567800, or 23456.78.
                v = Money::fromRaw(v.raw() % limit);
                if (cut)
                    *cut = true;
            }
        }
        return v.toString(std::max(0, row.decimals));
    }
    const QString text = value.isMissing() ? QString() : value.toText();
    if (ByteLen(text) > row.length) {
        if (cut)
            *cut = true;
        return RightBytes(text, row.length);
    }
    return text;
}

// An empty layout or an unusable item is not an error but a State with no rows; a failed read or
// query returns an error. The employee table must be built before the query, which reads
// temp.PATempEmployee.
Result<BankFileRows> ReadBankFileRows(Db& db, int period, bool withoutAccount) {
    BankFileRows out;
    auto layout = ReadBankLayout(db);
    if (!layout)
        return layout.error();
    out.layout = std::move(*layout);
    if (out.layout.empty()) {
        out.state = BankFileRows::State::NoLayout;
        return out;
    }
    // The payroll employees of the period; a period before the current one
    // is paid as it stands, as its pay sheet and slips list it, so an
    // employee taken out of payroll since keeps the pay of that period.  (In
    // the current period such an employee's pay goes with the entry
    // window's next refresh, and the pay-cost voucher leaves it out.)
    auto current = CurrentPayPeriod(db);
    const bool past = current && period < current->period;
    if (auto r = BuildPayrollEmployeeTable(db, false, period, past ? PayListing::Printout : PayListing::WithPayData); !r)
        return r.error();
    QStringList select;
    Params params;
    int amountItem = 0;
    for (int c = 0; c < int(out.layout.size()); ++c) {
        const BankFileLayoutRow& row = out.layout[std::size_t(c)];
        if (row.kind == BankColumnKind::Constant) {
            // Binding goes by position. This placeholder stands in the SELECT list, ahead of those
            // for the period and the amount item, so its value must enter params before theirs.
            select << QStringLiteral("?");
            params.push_back(row.payItem);
            continue;
        }
        bool ok = false;
        const int id = row.payItem.trimmed().toInt(&ok);
        auto q = db.prepare(QStringLiteral("SELECT coalesce(FEmpField, ''), coalesce(FDeleted, 0) FROM PAItem WHERE FItemID = ?"));
        if (!q)
            return q.error();
        q->bind(1, ok ? id : -1);
        auto found = q->next();
        if (!found)
            return found.error();
        // An id that is not a number, a missing item and one marked deleted end alike. *found is
        // tested before getInt, which needs a row to read from.
        if (!ok || !*found || q->getInt(1) != 0) {
            out.state = BankFileRows::State::ItemDeleted;
            return out;
        }
        if (row.kind == BankColumnKind::Amount) {
            amountItem = id;
            out.amountColumn = c;
            select << QStringLiteral("d.FData");
        } else {
            const QString column = AttributeColumn(q->getText(0));
            if (column.isEmpty()) {
                out.state = BankFileRows::State::ItemDeleted;
                return out;
            }
            select << QStringLiteral("t.") + column;
        }
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM temp.PATempEmployee t JOIN main.PAData d ON d.FPeriod = ? AND d.FClsID = 3 AND "
                       "d.FEmpID = t.FObjID AND d.FItemID = ? WHERE d.FData > 0 AND coalesce(t.FDeptObjID, '') <> ''%2 "
                       "ORDER BY t.FObjID")
            .arg(select.join(QStringLiteral(", ")),
                 withoutAccount ? QString() : QStringLiteral(" AND coalesce(t.FBankAccount, '') <> ''"));
    params.push_back(period);
    params.push_back(amountItem);
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    const int n = int(out.layout.size());
    if (auto r = q->forEach([&] {
            std::vector<Value> row;
            row.reserve(std::size_t(n));
            for (int c = 0; c < n; ++c)
                row.push_back(c == out.amountColumn ? Value(q->getMoney(c)) : q->value(c));
            out.rows.push_back(std::move(row));
        });
        !r)
        return r.error();
    return out;
}

// ---- The text file -----------------------------------------------------------

BankTextSettings ReadBankTextSettings() {
    const QString s = QString::fromUtf8(kBankTextSection);
    auto text = [&](const char* key, const char* def) { return db::ReadStdIni(s, QString::fromUtf8(key), QString::fromUtf8(def)); };
    // Text that is not a number reads as 0, which bounded then lifts to its lower limit: a
    // separator count of abc becomes 1, and 300 becomes 255.
    auto number = [&](const char* key, const char* def) { return text(key, def).trimmed().toInt(); };
    // The file is plain text anyone may edit: numbers are held to what the
    // export dialog can set.
    auto bounded = [&](const char* key, const char* def, int low, int high) {
        return std::clamp(number(key, def), low, high);
    };
    auto flag = [&](const char* key, const char* def) { return number(key, def) != 0; };
    BankTextSettings b;
    b.fileName = text("文件名", "FileToBank.txt");
    b.separatorCount = bounded("作为间隔的空格数", "1", 1, kMaxBankSeparators);
    const bool tab = flag("用制表符代替空格", "0"), other = flag("用自定义符号代替空格", "0");
    b.separator = tab ? BankTextSettings::Separator::Tab
                  : other ? BankTextSettings::Separator::Other
                          : BankTextSettings::Separator::Blank;
    b.otherChar = text("自定义符号", "").trimmed().left(1);
    b.firstLine = flag("设置文件首行信息", "0");
    b.firstLineText = text("文件首行信息", "企业银行代号 工资总额 日期");
    b.payFormat = flag("设置工资列格式", "0");
    b.payColumn = bounded("工资列位置", "2", 1, kMaxBankColumns);
    b.payLength = bounded("工资列总长", "10", 0, kMaxBankPayLength);
    b.payDecimals = bounded("小数位长度", "2", 0, kMaxBankPayDecimals);
    b.keepPoint = flag("保留小数点", "0");
    // Zeros are used only when their key is on and the blank key is off; if both are on, blanks
    // win.
    b.zeros = flag("用零补足前缀", "-1") && !flag("用空格补足前缀", "-1");
    b.mode = std::clamp(number("同名文件处理方式", "0"), 0, 2);
    b.sign = flag("设置工资符号列", "0");
    b.signColumn = bounded("工资符号列位置", "2", 1, kMaxBankColumns);
    b.signText = text("工资分隔符号", "||");
    return b;
}

void WriteBankTextSettings(const BankTextSettings& b, const QString& firstLineText, const QString& otherChar) {
    const QString s = QString::fromUtf8(kBankTextSection);
    auto put = [&](const char* key, const Value& v) { db::WriteStdIni(s, QString::fromUtf8(key), v); };
    put("文件名", b.fileName);
    put("作为间隔的空格数", QString::number(b.separatorCount));
    put("用制表符代替空格", b.separator == BankTextSettings::Separator::Tab ? "1" : "0");
    put("用自定义符号代替空格", b.separator == BankTextSettings::Separator::Other ? "1" : "0");
    put("自定义符号", otherChar);
    put("设置文件首行信息", b.firstLine ? "1" : "0");
    put("文件首行信息", firstLineText);
    put("设置工资列格式", b.payFormat ? "1" : "0");
    put("工资列位置", QString::number(b.payColumn));
    put("工资列总长", QString::number(b.payLength));
    put("小数位长度", QString::number(b.payDecimals));
    put("保留小数点", b.keepPoint ? "1" : "0");
    // The padding pair is written as opposites, so ReadBankTextSettings finds exactly one of them
    // on.
    put("用零补足前缀", b.zeros ? "-1" : "0");
    put("用空格补足前缀", b.zeros ? "0" : "-1");
    put("同名文件处理方式", QString::number(b.mode));
    put("设置工资符号列", b.sign ? "1" : "0");
    put("工资符号列位置", QString::number(b.signColumn));
    put("工资分隔符号", b.signText);
}

// Fits the integer part to the width left by the decimals and the point, then appends both. For
// 1234.5 with length 10, 2 decimals, point and zeros, the field is 7 and the result 0001234.50;
// -1234.5 gives -001234.50, or two blanks and -1234.50 with blank padding. An integer part wider
// than the field is not cut, so the result can exceed length. Text that does not parse counts as
// 0.
QString FormatBankPayValue(const QString& text, int length, int decimals, bool point, bool zeros) {
    const Money v = Money::parse(text.trimmed()).value_or(Money());
    // The absolute value keeps the sign out of the quotient, the remainder and the zero fill; it
    // is put back below.
    const std::int64_t raw = v.raw() < 0 ? -v.raw() : v.raw();
    const std::int64_t whole = raw / 10000;
    // Padded to four digits so that leading zeros survive: a remainder of 500 becomes 0500, which
    // is .05 and not .50.
    QString fraction = QStringLiteral("%1").arg(raw % 10000, 4, 10, QLatin1Char('0'));
    // The first d decimals, cut.
    fraction = decimals <= 4 ? fraction.left(decimals) : fraction + QString(decimals - 4, QLatin1Char('0'));
    QString integer = QString::number(whole);
    const int field = point && decimals > 0 ? length - decimals - 1 : length - decimals;
    // A minus sign stands before the zeros that fill the field, after the
    // blanks that fill it.
    const bool minus = v.isNegative();
    const int digits = field - (minus ? 1 : 0);
    if (zeros && integer.size() < digits)
        integer = integer.rightJustified(digits, QLatin1Char('0'));
    if (minus)
        integer.prepend(QLatin1Char('-'));
    if (integer.size() < field)
        integer = integer.rightJustified(field, QLatin1Char(' '));
    QString out = integer;
    if (point && decimals > 0)
        out += QLatin1Char('.');
    if (decimals > 0)
        out += fraction;
    return out;
}

// The separator follows each cell, the last one included. Cells A01 and 100 with one blank as
// separator and the sign text || after column 2 give A01 100|| and a closing blank.
QString BankTextLine(const QStringList& cells, const std::vector<int>& widths, const BankTextSettings& s) {
    const int n = std::max(0, s.separatorCount);
    const QString separator = s.separator == BankTextSettings::Separator::Tab     ? QString(n, QLatin1Char('\t'))
                              : s.separator == BankTextSettings::Separator::Other ? s.otherChar.repeated(n)
                                                                                  : QString(n, QLatin1Char(' '));
    QString line;
    for (int c = 0; c < int(cells.size()); ++c) {
        const QString& t = cells[c];
        const bool payColumn = s.payFormat && c + 1 == s.payColumn;
        if (payColumn) {
            line += FormatBankPayValue(t, s.payLength, s.payDecimals, s.keepPoint, s.zeros);
        } else {
            line += t;
            if (s.payFormat) {
                // While the pay format is on, the other columns are filled on the right to their
                // layout width, so that the columns line up. A column without a known width stays
                // unpadded, and longer text is not cut.
                const int width = c < int(widths.size()) ? widths[std::size_t(c)] : 0;
                const int have = ByteLen(t);
                if (have < width)
                    line += QString(width - have, QLatin1Char(' '));
            }
        }
        if (s.sign && c + 1 == s.signColumn)
            line += s.signText;
        line += separator;
    }
    return line;
}

// Create needs the name to be free; append and overwrite need the file to exist. The check belongs
// before WriteBankTextFile, which treats create and overwrite alike.
QString BankTextModeRefusal(const QString& path, int mode) {
    const bool exists = QFileInfo::exists(path);
    if (mode == 0 && exists)
        return u("对不起，该文件已存在！请重新选择打开文件的方式为：追加或覆盖。");
    if (mode != 0 && !exists)
        return u("对不起，该文件不存在！请重新选择打开文件的方式为：新建。");
    return QString();
}

Result<void> WriteBankTextFile(const QString& path, const QStringList& lines, const BankTextSettings& s) {
    const QFileInfo target(path);
    // The part file lies in the target's own folder, since a one-step replacement needs both on
    // the same volume. The process id keeps two running programs from sharing a name.
    const QString finished = target.absoluteDir().filePath(QStringLiteral(".%1.%2.part")
                                                               .arg(target.fileName())
                                                               .arg(QCoreApplication::applicationPid()));
    auto fail = [&](const QString& what) {
        QFile::remove(finished);
        return Error::data(what);
    };
    {
        QFile out(finished);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(out.errorString());
        // Appending first copies the old content into the part file, in blocks of 64 KB, instead
        // of writing to the target itself.
        if (s.mode == 1) {
            QFile earlier(path);
            if (!earlier.open(QIODevice::ReadOnly))
                return fail(earlier.errorString());
            while (!earlier.atEnd()) {
                const QByteArray block = earlier.read(1 << 16);
                if (block.isEmpty() && earlier.error() != QFileDevice::NoError)
                    return fail(earlier.errorString());
                if (out.write(block) != block.size())
                    return fail(out.errorString());
            }
        }
        QByteArray body;
        // In append mode the first line is written again, after the earlier content.
        if (s.firstLine)
            body += ToGbk(s.firstLineText) + "\r\n";
        for (const QString& l : lines)
            body += ToGbk(l) + "\r\n";
        if (out.write(body) != body.size() || !out.flush())
            return fail(out.errorString());
        out.close();
        // Closing can still fail to write, so the state is tested once more before the target is
        // replaced.
        if (out.error() != QFileDevice::NoError)
            return fail(out.errorString());
    }
    if (auto r = ReplaceFileAtomically(finished, target.absoluteFilePath()); !r) {
        QFile::remove(finished);
        return r.error();
    }
    return {};
}

}  // namespace qb::payroll
