/*
 * Imports the standard voucher file into the open set and holds the file and range question that
 * the export uses too. AskVoucherFile fills CurrentVoucherFileChoice, and StdImport then works in
 * two steps. plan() reads the whole file, checks voucher by voucher and collects the accepted
 * ones; write() stores them in one transaction. Planned vouchers point into the rows read, so
 * those rows must not move or change until write() is done. The range and problem dialogs are
 * functions installed from outside; without them the question counts as cancelled.
 */
#include "exchange/std_voucher_file.h"

#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "exchange/file_text.h"
#include "exchange/imported_entries.h"
#include "exchange/std_voucher_layout.h"
#include "exchange/std_voucher_shared.h"
#include "exchange/voucher_values.h"
#include "platform/dbf/dbf_table.h"
#include "platform/file_replace.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>


namespace qb::exchange {

// Shared by import and export and kept between runs. AskVoucherFile changes it in place, so after
// a cancelled question it may already hold the new file name.
VoucherFileChoice CurrentVoucherFileChoice;

QString VoucherFileChoice::path() const { return QDir(folder).filePath(fileName); }

namespace {

using namespace stdvch;

// A local static is built at its first use, so an asker can be installed during program start
// whatever the order in which files are initialised.
VoucherRangeAsker& rangeAsker() {
    static VoucherRangeAsker asker;
    return asker;
}

ImportProblemsAsker& problemsAsker() {
    static ImportProblemsAsker asker;
    return asker;
}

// ---------------------------------------------------------------------------
// Import: the file's records, read and checked before anything else.

struct FileRow {
    // Counted from 1 and including the records marked deleted, so the number in a message is the
    // record's place in the file.
    int record = 0;
    // An empty optional means the field was blank, which checkRow and the selection treat
    // differently from zero or false.
    std::optional<QDate> date;
    std::optional<qint64> period, num, entryId, attachment, serial;
    QString group;  // "" for Null
    QString exp, account, transId, cyId, settleCode, settleNo, preparer, module;
    std::array<QString, 4> objId, clsName;
    std::optional<double> rate, qty;
    std::optional<Money> fcy, price, debit, credit;
    std::optional<bool> posted, deleted;
    // 0 when the row has no date. Vouchers are grouped, checked and stored by this period; the
    // file's own FPeriod serves the sorting and FileVoucherKey.
    int datePeriod = 0;  // the period of the date in the open set
};

// The first unreadable field of a file, as plan() names it to the user: record, field name and the
// kind of value expected.
struct FieldFault {
    int record = 0;
    QString field;
    QString kind;
};

// The largest amount a voucher keeps, either way: 9999999999999.99.
constexpr qint64 kLargestAmount = 99999999999999900LL;

bool IsPlainNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return re.match(text).hasMatch();
}

// Reads the fields of one record by type. A blank field gives an empty optional; a bad one does
// too, but also sets fault. Reading goes on after a fault, so the caller needs to test fault only
// once, after the last field.
class RowReader {
public:
    RowReader(const dbf::DbfTable& t, int record) : m_t(t), m_record(record) {}
    std::optional<FieldFault> fault;

    // A text field as the file holds it; one that is not (see file_text.h)
    // refuses the file.
    QString text(const char* field) {
        const std::optional<QString> t = CheckedDbfText(m_t, m_record, QString::fromLatin1(field));
        if (!t) {
            fail(field, QStringLiteral("文本"));
            return QString();
        }
        return t->trimmed();
    }
    std::optional<QDate> date(const char* field) {
        const QString raw = text(field);
        if (raw.isEmpty())
            return std::nullopt;
        // A date that does not exist, such as 20240230, is a fault and not a blank.
        const QDate d = QDate::fromString(raw, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            fail(field, QStringLiteral("日期"));
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    std::optional<Money> money(const char* field) {
        const QString raw = text(field);
        if (raw.isEmpty())
            return std::nullopt;
        std::optional<Money> m = IsPlainNumber(raw) ? Money::parse(raw) : std::nullopt;
        if (!m) {
            fail(field, QStringLiteral("数值"));
        } else if (m->raw() > kLargestAmount || m->raw() < -kLargestAmount) {
            // No voucher keeps it (and its rounding to the cent may not
            // exist at all).
            fail(field, QStringLiteral("金额"));
            return std::nullopt;
        }
        return m;
    }
    std::optional<double> number(const char* field) {
        const QString raw = text(field);
        if (raw.isEmpty())
            return std::nullopt;
        if (!IsPlainNumber(raw)) {
            fail(field, QStringLiteral("数值"));
            return std::nullopt;
        }
        return raw.toDouble();
    }
    std::optional<qint64> whole(const char* field) {
        auto d = number(field);
        if (!d)
            return std::nullopt;
        // Tested before the conversion. Within 2e9 either way the value also fits an int, on which
        // the later casts of voucher numbers rely.
        if (*d > 2e9 || *d < -2e9) {
            fail(field, QStringLiteral("数值"));
            return std::nullopt;
        }
        // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return qint64(*d >= 0 ? *d + 0.5 : *d - 0.5);
    }
    std::optional<bool> logical(const char* field) {
        const QString raw = text(field);
        // A question mark is the dBASE form of a logical field never set, so it counts as blank.
        if (raw.isEmpty() || raw == QLatin1String("?"))
            return std::nullopt;
        const QChar c = raw.at(0).toUpper();
        if (raw.size() == 1 && (c == QLatin1Char('T') || c == QLatin1Char('Y')))
            return true;
        if (raw.size() == 1 && (c == QLatin1Char('F') || c == QLatin1Char('N')))
            return false;
        fail(field, QStringLiteral("逻辑值"));
        return std::nullopt;
    }

private:
    // Keeps only the first fault, the one that is shown, and turns the record index into a number
    // counted from 1.
    void fail(const char* field, const QString& kind) {
        if (!fault)
            fault = FieldFault{m_record + 1, QString::fromLatin1(field), kind};
    }
    const dbf::DbfTable& m_t;
    int m_record;
};

// Can fail in two ways: the error result when the file does not open, and fault when a field is
// bad. With fault set the returned rows stop before the bad record and must not be used.
Result<std::vector<FileRow>> ReadFileRows(const QString& path, std::optional<FieldFault>& fault) {
    auto opened = dbf::DbfTable::open(path);
    if (!opened)
        return opened.error();
    const dbf::DbfTable& t = **opened;
    // The header's count was checked against the file's size at opening.
    const int n = t.recordCount();
    std::vector<FileRow> rows;
    rows.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        if (t.isDeleted(i))
            continue;
        RowReader r(t, i);
        FileRow x;
        x.record = i + 1;
        x.date = r.date("fDate");
        x.period = r.whole("FPeriod");
        x.group = r.text("FGroup");
        x.num = r.whole("FNum");
        x.entryId = r.whole("FEntryID");
        x.exp = r.text("FExp");
        x.account = r.text("FAcctID");
        for (int k = 0; k < 4; ++k) {
            // k = 0 gives fobjid1 and fclsname1. The joined name is a temporary that lives to the
            // end of the call, which is enough because the reader copies it into a QString.
            const std::string n1 = std::to_string(k + 1);
            x.objId[std::size_t(k)] = r.text(("fobjid" + n1).c_str());
            x.clsName[std::size_t(k)] = r.text(("fclsname" + n1).c_str());
        }
        x.transId = r.text("FTransID");
        x.cyId = r.text("FCyID");
        x.rate = r.number("FExchrate");
        x.fcy = r.money("FFcyAmt");
        x.qty = r.number("FQty");
        x.price = r.money("FPrice");
        x.debit = r.money("FDebit");
        x.credit = r.money("FCredit");
        x.settleCode = r.text("FSettlCode");
        x.settleNo = r.text("FSettleNo");
        x.preparer = r.text("FPrepare");
        x.attachment = r.whole("FAttchment");
        // Serves the selection and the test for blank key fields only; buildVoucher does not hand
        // it on. FPoster and FChecker are not read at all.
        x.posted = r.logical("FPosted");
        x.module = r.text("FModule");
        x.deleted = r.logical("FDeleted");
        x.serial = r.whole("FSerialNo");
        if (r.fault) {
            fault = r.fault;
            return rows;
        }
        rows.push_back(std::move(x));
    }
    return rows;
}

template <typename T>
int CompareOptional(const std::optional<T>& a, const std::optional<T>& b) {
    // With one side blank the blank one is smaller: 0 - 1 gives -1. Two blanks are equal.
    if (!a || !b)
        return int(bool(a)) - int(bool(b));  // Null first
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

// The file's voucher the row belongs to, as the checks select it: the
// file's own period, group and number.
QString FileVoucherKey(const FileRow& x) {
    // The control character between the parts keeps them apart; without it period 1 and period 11
    // could run into the neighbouring parts. Blank numbers become -1.
    return QString::number(x.period.value_or(-1)) + QChar(0x1f) + x.group + QChar(0x1f) +
           QString::number(x.num.value_or(-1));
}

// A voucher accepted by plan() and waiting for write(). Its rows point into m_all and are in the
// sorted order of the selection, which becomes the order of the entries.
struct PlannedVoucher {
    std::vector<const FileRow*> rows;
    int period = 0;
    QString group;
    int number = 0;  // kept number; 0: drawn when written
    // True when write() has to choose the number: on renumbering, or when the user accepted a
    // duplicate under a new number.
    bool draw = false;
};

// One import run, used once: run() calls plan() and, if something was accepted, write(). The
// choice is held by reference and has to outlive the run.
class StdImport {
public:
    StdImport(Db& db, const VoucherFileChoice& c) : m_db(db), m_c(c) {}
    bool run();

private:
    bool plan();
    bool checkRows(const FileRow& first);
    bool checkRow(const FileRow& x);
    bool balanced(const FileRow& first);
    bool hasFixedAssetRows(const FileRow& first);
    bool hasModuleRows(const FileRow& first, bool inventoryOnly);
    std::vector<const FileRow*> fileVoucher(const FileRow& first, bool anyGroup) const;
    bool buildVoucher(const PlannedVoucher& p, voucher::VoucherHeader& h, std::vector<voucher::VoucherEntry>& e) const;
    void noteKeptValues(const PlannedVoucher& p);
    Value firstClassId(const FileRow& x) const;
    int periodOf(const QDate& d);
    bool write();

    Db& m_db;
    const VoucherFileChoice& m_c;
    QString m_path;
    std::vector<FileRow> m_all;
    // Filled in plan() once m_all is complete, and holds unselected rows as well.
    QHash<QString, std::vector<int>> m_byFileVoucher;  // FileVoucherKey -> indexes into m_all
    QHash<QDate, int> m_periods;
    SetLookups m_set;
    // Numbers already in the set plus those kept by vouchers accepted earlier in this run. Words
    // are in capitals, so a difference of case alone is still a duplicate.
    QSet<QString> m_existing;  // "period\x1fGROUP\x1fnumber"
    std::vector<PlannedVoucher> m_planned;
    void problem(const QString& text) { m_problemList << text; }
    QStringList m_problemList;
    // These count vouchers, while m_problemList holds lines: a note about a rounded amount adds a
    // line but counts nothing. m_imported counts accepted vouchers before any is written.
    int m_imported = 0, m_problems = 0, m_fixedAssets = 0, m_inventory = 0;
    int m_currentPeriod = 0, m_periodsPerYear = 12;
};

// Remembers the period of each date, since the many rows of a file share few dates and each miss
// asks the database.
int StdImport::periodOf(const QDate& d) {
    auto it = m_periods.constFind(d);
    if (it != m_periods.constEnd())
        return *it;
    const int p = db::PeriodOfDate(m_db, d);
    m_periods.insert(d, p);
    return p;
}

// Collects a voucher's rows from the whole file, not only from the selection. The checks thus see
// entries that the range or the deleted flag left out. With anyGroup the word is ignored and
// period and number alone decide.
std::vector<const FileRow*> StdImport::fileVoucher(const FileRow& first, bool anyGroup) const {
    std::vector<const FileRow*> out;
    if (!anyGroup) {
        for (int i : m_byFileVoucher.value(FileVoucherKey(first)))
            out.push_back(&m_all[std::size_t(i)]);
        return out;
    }
    for (const FileRow& x : m_all)
        if (x.period == first.period && x.num == first.num)
            out.push_back(&x);
    return out;
}

// The first name that is not blank decides. If the set does not know it the result is null, and
// later names are not tried.
Value StdImport::firstClassId(const FileRow& x) const {
    for (const QString& name : x.clsName)
        if (!name.isEmpty()) {
            auto it = m_set.classIds.constFind(name);
            return it == m_set.classIds.constEnd() ? Value::null() : Value(*it);
        }
    return Value::null();
}

// Stops at the first problem of the row and lists it. Passing means that date, number, account,
// currency and rate are present, and buildVoucher depends on the date when it opens the optional.
bool StdImport::checkRow(const FileRow& x) {
    const QString id = x.group + QLatin1Char(' ') + QString::number(x.num.value_or(0));
    // An entry with zero on both sides is accepted only when it carries a module code. A blank
    // amount counts as zero here.
    const bool noAmount = x.debit.value_or(Money()).isZero() && x.credit.value_or(Money()).isZero();
    // A voucher without a word is the rule in a set that keeps none.
    if (!x.date || (x.group.isEmpty() && m_set.groupVch) || !x.num || x.account.isEmpty() || x.cyId.isEmpty() || !x.rate || !x.fcy ||
        !x.posted || x.preparer.isEmpty() || (noAmount && x.module.isEmpty())) {
        problem(QStringLiteral("源凭证中的关键字段为空！不能引入该凭证。第 %1 条记录。").arg(x.record));
        return false;
    }
    // A number the voucher keeps must be one (a drawn number replaces it).
    if (*x.num < 1 && !m_c.renumber) {
        problem(QStringLiteral("源凭证的凭证号不是正整数！不能引入该凭证。凭证号为：") + id);
        return false;
    }
    // Yes keeps the voucher under the period of its date, which all later steps use. A row without
    // FPeriod asks too; No refuses the voucher.
    if (!x.period || *x.period != x.datePeriod) {
        const int answer = common::Ui().messageBox(
            wrapped(QStringLiteral("源凭证中发现日期与期间不相符！如要继续引入，系统将根据日期转换成相应的期间。"
                                   "凭证号码为：") +
                    id + QStringLiteral(" 是否继续引入？")),
            common::MsgStyle::YesNo | common::MsgStyle::Question, kImportTitle);
        if (answer != common::MsgResult::Yes)
            return false;
    }
    if (!m_set.account(x.account)) {
        problem(QStringLiteral("源凭证中发现未经本系统登记的科目代码！该科目代码为：") + x.account +
                QStringLiteral(" 凭证号为：") + id);
        return false;
    }
    // The lookup is in capitals, so the case of the currency code in the file does not matter.
    if (!m_set.currencies.contains(x.cyId.toUpper())) {
        problem(QStringLiteral("源凭证中发现未经系统登记的货币代码！该货币代码为：") + x.cyId +
                QStringLiteral(" 凭证号为：") + id);
        return false;
    }
    // The first class name and the first item code that are not blank are tested as a pair. A row
    // without a class, or with a class but no code, passes here; the entry check in plan() still
    // follows.
    QString className;
    for (const QString& n : x.clsName)
        if (!n.isEmpty()) {
            className = n;
            break;
        }
    if (className.isEmpty())
        return true;
    if (!m_set.classIds.contains(className)) {
        problem(QStringLiteral("源凭证发现未经登记的核算项目类别！核算项目类别代码为：") + className +
                QStringLiteral(" 凭证号为：") + id);
        return false;
    }
    QString code;
    for (const QString& c : x.objId)
        if (!c.isEmpty()) {
            code = c;
            break;
        }
    if (code.isEmpty())
        return true;
    if (!m_set.items.contains(SetLookups::itemKey(m_set.classIds.value(className), code))) {
        problem(QStringLiteral("源凭证发现未经登记的核算项目代码！核算项目代码为：") + code +
                QStringLiteral(" 凭证号为：") + id);
        return false;
    }
    return true;
}

// One bad row refuses the whole voucher. For a blank word the rows are gathered by period and
// number alone.
bool StdImport::checkRows(const FileRow& first) {
    for (const FileRow* x : fileVoucher(first, first.group.isEmpty()))
        if (!checkRow(*x))
            return false;
    return true;
}

bool StdImport::balanced(const FileRow& first) {
    // The sides as the voucher keeps them (each amount to the cent): a
    // voucher balanced only before its roundings is not balanced.
    __int128 debit = 0, credit = 0;  // ten-thousandths; no sum of a file overflows here
    // Three debits of 33.333 against a credit of 99.999 are equal in the file, but kept to the
    // cent they are 99.99 against 100.00 (999900 and 1000000 in ten-thousandths), so the voucher
    // is refused.
    for (const FileRow* x : fileVoucher(first, false)) {
        debit += KeptAmount(x->debit.value_or(Money())).raw();
        credit += KeptAmount(x->credit.value_or(Money())).raw();
    }
    if (debit != credit) {
        problem(QStringLiteral("凭证借贷不平衡，不能引入！该凭证为：") + first.group +
                QString::number(first.num.value_or(0)));
        return false;
    }
    return true;
}

// Looks only at rows with a module code, so a voucher typed by hand on an asset account passes.
// Such a row counts when its module is in the list or its account lies under one of the set's
// three asset codes.
bool StdImport::hasFixedAssetRows(const FileRow& first) {
    static const QStringList modules{QStringLiteral("FA"), QStringLiteral("DA"), QStringLiteral("FD"), QStringLiteral("DV")};
    for (const FileRow* x : fileVoucher(first, false)) {
        if (x->module.isEmpty())
            continue;
        if (modules.contains(x->module))
            return true;
        for (const QString& code : {m_set.assetAc, m_set.deprAc, m_set.devalueAc})
            if (!code.isEmpty() && db::IsUnderAccount(x->account, code))
                return true;
    }
    return false;
}

// With inventoryOnly one of the four listed codes is needed; without it any module code at all
// marks the voucher as made by the system.
bool StdImport::hasModuleRows(const FileRow& first, bool inventoryOnly) {
    static const QStringList inventory{QStringLiteral("BI"), QStringLiteral("IC"), QStringLiteral("SA"), QStringLiteral("IT")};
    for (const FileRow* x : fileVoucher(first, false))
        if (inventoryOnly ? inventory.contains(x->module) : !x->module.isEmpty())
            return true;
    return false;
}

// What the voucher keeps other than the file says: a cut summary, an
// amount rounded to the cent.
void StdImport::noteKeptValues(const PlannedVoucher& p) {
    int entry = 0;
    for (const FileRow* x : p.rows) {
        // Entries are numbered by their position in the planned voucher, from 1, not by the file's
        // FEntryID.
        ++entry;
        bool cut = false;
        (void)KeptSummary(x->exp, &cut);
        if (cut)
            problem(SummaryCutNote(x->group, x->num.value_or(0), entry));
        // For the base currency the foreign amount is passed as blank, so no note is made for it.
        const bool ownFcy = x->cyId.compare(m_set.baseCurrency, Qt::CaseInsensitive) != 0;
        for (const auto& [amount, what] : {std::pair{x->debit, "借方金额"}, std::pair{x->credit, "贷方金额"},
                                           std::pair{ownFcy ? x->fcy : std::optional<Money>(), "原币金额"}}) {
            bool rounded = false;
            if (amount)
                (void)KeptAmount(*amount, &rounded);
            if (rounded)
                problem(AmountRoundedNote(x->group, x->num.value_or(0), entry, QString::fromUtf8(what), *amount));
        }
    }
}

// Turns the planned rows into the header and entries of the voucher store. plan() uses it for the
// check and write() for saving, so what is stored is what was checked, apart from the number and
// serial settled in write(). Date and attachment count come from the first row.
bool StdImport::buildVoucher(const PlannedVoucher& p, voucher::VoucherHeader& h,
                             std::vector<voucher::VoucherEntry>& entries) const {
    const FileRow& first = *p.rows.front();
    h = {};
    h.FPeriod = p.period;
    h.FGroup = p.group;
    // A number still to be drawn is 0 in the plan and goes through the check as 1; write() sets
    // the drawn number before it builds the voucher again.
    h.FNum = p.number > 0 ? p.number : 1;
    h.FDate = *first.date;
    h.FAttachment = Value(first.attachment.value_or(0));
    h.FSerialNum = 0;
    entries.clear();
    for (const FileRow* x : p.rows) {
        voucher::VoucherEntry e = voucher::BlankVoucherEntry;
        e.FExp = KeptSummary(x->exp);
        e.FAcctID = x->account;
        const AccountFacts* a = m_set.account(x->account);
        // For a multi-class account the first class and the first code that are not blank become
        // the entry's own pair, wherever they stand among the four.
        if (a && a->multiClass) {
            e.FClsID = firstClassId(*x);
            for (const QString& code : x->objId)
                if (!code.isEmpty()) {
                    e.FObjID = code;
                    break;
                }
        } else if (a) {
            // A single-class account takes its pair from the first slot only. A class name that is
            // blank or unknown gives a null class.
            auto it = m_set.classIds.constFind(x->clsName[0]);
            e.FClsID = x->clsName[0].isEmpty() || it == m_set.classIds.constEnd() ? Value::null() : Value(*it);
            e.FObjID = x->objId[0];
        }
        if (a) {
            // The slots after the first are customer, department and employee, in the order in
            // which WriteExportRow lays them out for the plain format.
            e.FCustID = x->objId[1];
            e.FDeptID = x->objId[2];
            e.FEmplID = x->objId[3];
        }
        e.FTransID = x->transId;
        e.FCyID = x->cyId;
        e.FExchRate = x->rate.value_or(1);
        e.FFcyAmt = KeptAmount(x->fcy.value_or(Money()));
        // A blank quantity or price stays null and does not become zero.
        e.FQty = x->qty ? Value(*x->qty) : Value::null();
        e.FPrice = x->price ? Value(*x->price) : Value::null();
        // Amounts are kept to the cent (each rounding listed); the balance
        // test above took them so.
        e.FDebit = KeptAmount(x->debit.value_or(Money()));
        e.FCredit = KeptAmount(x->credit.value_or(Money()));
        e.FSettleCode = x->settleCode;
        e.FSettleNo = x->settleNo;
        e.FModule = x->module;
        entries.push_back(std::move(e));
    }
    return true;
}

// Reads, checks and asks.  False: the run ends (nothing to write).
bool StdImport::plan() {
    std::optional<FieldFault> fault;
    auto rows = ReadFileRows(m_path, fault);
    if (!rows) {
        common::ReportError(wrapped(QStringLiteral("读凭证文件时发生错误！错误信息为：\r\n") + rows.error().text));
        return false;
    }
    // One unreadable field refuses the whole file, before any voucher is looked at.
    if (fault) {
        common::ShowInfo(wrapped(QStringLiteral("凭证文件 %1 第 %2 条记录的字段 %3 不是有效的%4，没有引入任何凭证。")
                                     .arg(QFileInfo(m_path).fileName())
                                     .arg(fault->record)
                                     .arg(fault->field, fault->kind)));
        return false;
    }
    // From here on m_all keeps its size and order: m_byFileVoucher holds indexes into it, and the
    // selection and the planned vouchers hold pointers.
    m_all = std::move(*rows);
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        FileRow& x = m_all[i];
        x.datePeriod = x.date ? periodOf(*x.date) : 0;
        m_byFileVoucher[FileVoucherKey(x)].push_back(int(i));
    }

    // The selection of the range dialog, in the order vouchers are read.
    std::vector<const FileRow*> selected;
    // 0 stands for an open limit, so a typed 0 is open as well. A fraction is cut off: "15.9"
    // becomes 15.
    const qint64 first = m_c.firstNumber.trimmed().isEmpty() ? 0 : qint64(m_c.firstNumber.trimmed().toDouble());
    const qint64 last = m_c.lastNumber.trimmed().isEmpty() ? 0 : qint64(m_c.lastNumber.trimmed().toDouble());
    for (const FileRow& x : m_all) {
        if (!x.date || *x.date < m_c.startDate || *x.date > m_c.endDate)
            continue;
        // Number limits apply only with one chosen word, and a row without a number then fails any
        // limit that is set.
        if (m_c.group != kAll) {
            if (x.group != m_c.group)
                continue;
            if (first > 0 && (!x.num || *x.num < first))
                continue;
            if (last > 0 && (!x.num || *x.num > last))
                continue;
        }
        // A blank flag is not the same as false: without includeDeleted such a row is left out. In
        // the next test a blank FPosted matches neither choice and passes only with all.
        if (!m_c.includeDeleted && x.deleted != std::optional<bool>(false))
            continue;
        if (!m_c.all && x.posted != std::optional<bool>(m_c.postedOnly))
            continue;
        selected.push_back(&x);
    }
    if (selected.empty()) {
        common::ShowInfo(wrapped(QStringLiteral("源数据中没有符合条件的凭证。")));
        return false;
    }
    // Brings the rows of a voucher together, which the loop below needs because it compares each
    // row only with the one before it. Being stable, the sort keeps rows with equal entry numbers
    // in file order.
    std::stable_sort(selected.begin(), selected.end(), [](const FileRow* a, const FileRow* b) {
        if (int c = CompareOptional(a->period, b->period))
            return c < 0;
        if (int c = CompareOptional(a->date, b->date))
            return c < 0;
        if (a->group != b->group)
            return a->group < b->group;
        if (int c = CompareOptional(a->num, b->num))
            return c < 0;
        return CompareOptional(a->entryId, b->entryId) < 0;
    });

    auto lookups = ReadLookups(m_db);
    if (!lookups) {
        common::ReportError(wrapped(QStringLiteral("读当前账套时发生错误！错误信息为：\r\n") + lookups.error().text));
        return false;
    }
    m_set = std::move(*lookups);
    {
        // Keys are built exactly as the loop builds them for a new voucher: period, trimmed word
        // in capitals, number.
        auto q = m_db.prepare(QStringLiteral("SELECT DISTINCT FPeriod, FGroup, FNum FROM GLVch"));
        if (!q) {
            common::ReportError(q.error().text);
            return false;
        }
        (void)q->forEach([&] {
            m_existing.insert(QString::number(q->getInt(0)) + QChar(0x1f) + q->getText(1).trimmed().toUpper() +
                              QChar(0x1f) + QString::number(q->getInt(2)));
        });
    }
    // Where the settings cannot be read, period 1 of 12 is assumed.
    m_currentPeriod = int(m_db.scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    m_periodsPerYear = int(m_db.scalar(QStringLiteral("SELECT FPeriodsPerYear FROM GLPref")).valueOr(Value(12)).toInt());

    // This writer is used only for check(); nothing is saved while planning.
    voucher::VoucherWriter checker(m_db);
    ImportedEntryCheck entryCheck(m_db);
    common::BeginProgress(QStringLiteral("引入凭证："), 0, int(selected.size()));
    bool goOnChosen = false;
    bool accepted = false;
    qint64 curNum = 0;
    QString curGroup = QStringLiteral(" ");
    int curPeriod = 0;
    PlannedVoucher* current = nullptr;
    // Forces the first row to open a voucher whatever its values; it is false from then on.
    bool ended = true;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const FileRow& x = *selected[i];
        // Asked once 11 of one kind have gathered. Yes only stops the checking: the vouchers
        // accepted so far remain planned, and the closing question still decides about them.
        if (!goOnChosen && (m_problems >= 11 || m_fixedAssets >= 11 || m_inventory >= 11)) {
            if (common::Ui().messageBox(QStringLiteral("要引入的凭证记录错误太多，是否现在中断引入？"),
                                        common::MsgStyle::YesNo | common::MsgStyle::Question,
                                        kImportTitle) == common::MsgResult::Yes)
                break;
            goOnChosen = true;
        }
        const QString group = x.group.isEmpty() ? QStringLiteral(" ") : x.group;
        // A row belongs to the voucher before it when number, word and period of the date all
        // agree.
        const bool same = x.num.value_or(0) == curNum && group == curGroup && x.datePeriod == curPeriod && !ended;
        ended = false;
        if (same) {
            // Later rows of a refused voucher find current null and are passed over.
            if (accepted && current)
                current->rows.push_back(&x);
        } else {
            accepted = false;
            current = nullptr;
            const QString id = x.group + QLatin1Char(' ') + QString::number(x.num.value_or(0));
            status(QStringLiteral("检测凭证合法性..."));
            bool refused = false;
            if (!checkRows(x)) {
                ++m_problems;
                refused = true;
            }
            // With current period 5 and 12 periods a year, dates in periods 5 to 12 pass; 4 and 13
            // are refused.
            if (!refused && (x.datePeriod < m_currentPeriod || x.datePeriod > m_periodsPerYear)) {
                // A date outside the open periods of this year.
                problem(QStringLiteral("源凭证的日期不在当前账套可以录入凭证的期间内，不能引入该凭证。凭证号为：") + id);
                ++m_problems;
                refused = true;
            }
            status(QStringLiteral("检测凭证分录..."));
            // The account of the voucher's first row decides: group 600 skips the balance, fixed
            // asset and inventory tests. An unknown account has already been refused by checkRows.
            const AccountFacts* a = m_set.account(x.account);
            // A blank word reaches here only in a set that keeps no words,
            // whose vouchers are checked as every other.
            const bool fullChecks = a && a->group != 600;
            if (!refused && fullChecks) {
                if (!balanced(x)) {
                    ++m_problems;
                    refused = true;
                } else {
                    status(QStringLiteral("检测凭证固定资产相关性..."));
                    if (hasFixedAssetRows(x)) {
                        ++m_fixedAssets;
                        problem(QStringLiteral("与固定资产有关的凭证不能引入。凭证号为：") + id);
                        refused = true;
                    } else {
                        status(QStringLiteral("检测凭证进销存相关性..."));
                        // Inventory vouchers are refused whatever was chosen; other vouchers with
                        // a module code only when those made by the system were not asked for.
                        if (hasModuleRows(x, true) || (!m_c.includeSystemMade && hasModuleRows(x, false))) {
                            ++m_inventory;
                            problem(hasModuleRows(x, true)
                                        ? QStringLiteral("与购销存有关的凭证不能引入。凭证号为：") + id
                                        : QStringLiteral("由系统自动产生的凭证没有选择引入。凭证号为：") + id);
                            refused = true;
                        }
                    }
                }
            }
            PlannedVoucher p;
            p.period = x.datePeriod;
            p.group = x.group.isEmpty() ? voucher::kNoGroup : x.group;
            if (!refused) {
                // With renumbering the file's number is not used, so no duplicate is looked for.
                if (m_c.renumber) {
                    status(QStringLiteral("检测计算凭证字号..."));
                    p.draw = true;
                } else {
                    const QString key = QString::number(p.period) + QChar(0x1f) + p.group.toUpper() + QChar(0x1f) +
                                        QString::number(x.num.value_or(0));
                    if (!m_existing.contains(key)) {
                        p.number = int(x.num.value_or(0));
                        m_existing.insert(key);  // a later voucher of the file with this key is a duplicate
                    } else {
                        common::Ui().beep();
                        // Yes imports the voucher under a number drawn later, No leaves out this
                        // voucher alone, and Cancel ends the run with nothing written.
                        const int answer = common::Ui().messageBox(
                            QStringLiteral("源凭证号码重复！凭证号码为：") + id + QStringLiteral("\r\n要引入这个凭证吗？"),
                            common::MsgStyle::YesNoCancel | common::MsgStyle::Question, kImportTitle);
                        if (answer == common::MsgResult::Yes) {
                            p.draw = true;
                        } else if (answer == common::MsgResult::No) {
                            ++m_problems;
                            refused = true;
                        } else {
                            common::EndProgress();
                            return false;  // cancelled: nothing written
                        }
                    }
                }
            }
            if (!refused) {
                // The rules every saved voucher meets (entries, group rules).
                p.rows.push_back(&x);
                // Looks ahead for the rest of the voucher, as the check needs all entries at once.
                // The comparison has to agree with the test for same above; otherwise the voucher
                // written would not be the one checked.
                for (std::size_t j = i + 1; j < selected.size(); ++j) {
                    const FileRow& y = *selected[j];
                    if (y.num.value_or(0) != x.num.value_or(0) || (y.group.isEmpty() ? QStringLiteral(" ") : y.group) != group ||
                        y.datePeriod != x.datePeriod)
                        break;
                    p.rows.push_back(&y);
                }
                voucher::VoucherHeader h;
                std::vector<voucher::VoucherEntry> e;
                buildVoucher(p, h, e);
                const voucher::SaveOutcome o = checker.check({voucher::VoucherMode::New, 0, QString(), 0}, h, e);
                // Then every entry as the entry window checks it.
                const QString entryRefusal = o.saved() ? entryCheck.refusal(h, e) : QString();
                if (!o.saved() || !entryRefusal.isEmpty()) {
                    problem((o.saved() ? entryRefusal : o.message) + QStringLiteral(" 凭证号为：") + id);
                    ++m_problems;
                    refused = true;
                } else {
                    // These notes tell what will differ from the file. They do not refuse the
                    // voucher or raise a counter.
                    noteKeptValues(p);
                    for (const QString& note : entryCheck.droppedItems(x.group, x.num.value_or(0), e))
                        problem(note);
                }
                // The rows gathered for the check are dropped again; the main loop adds them one
                // by one as it reaches them.
                p.rows.clear();
            }
            if (!refused) {
                ++m_imported;
                accepted = true;
                m_planned.push_back(std::move(p));
                // The pointer is good until the next push_back, which may move the vector's
                // elements. By then current has been cleared for the new voucher and is set again.
                current = &m_planned.back();
                current->rows.push_back(&x);
            }
        }
        curNum = x.num.value_or(0);
        curGroup = group;
        curPeriod = x.datePeriod;
        // Beyond 50 of one kind the earlier answer no longer holds, and the question comes back
        // before the next row.
        if (m_problems > 50 || m_fixedAssets > 50 || m_inventory > 50)
            goOnChosen = false;
        common::SetProgress(int(i + 1));
    }
    common::EndProgress();
    status(QStringLiteral("就绪。"));
    const QString summary =
        QStringLiteral("凭证引入完毕！\r\n引入总数为：%1\r\n因有问题而没有引入数为：%2\r\n与固定资产有关而没有引入数为：%3")
            .arg(m_imported)
            .arg(m_problems)
            .arg(m_fixedAssets);
    // Every problem in one list, then the choice: the vouchers without one,
    // or none.  A run without problems ends with the summary alone.
    bool goOn = false;
    // The list can hold notes even when no voucher was refused, and then the problem dialog is
    // shown. Its last argument tells whether there is anything to import.
    if (m_problemList.isEmpty())
        goOn = common::Ui().messageBox(summary, common::MsgStyle::OkCancel | common::MsgStyle::Information,
                                       kImportTitle) == common::MsgResult::Ok;
    else
        goOn = problemsAsker() && problemsAsker()(summary, m_problemList, !m_planned.empty());
    if (!goOn) {
        db::WriteLog(m_db, QStringLiteral("K007"), 2);
        return false;
    }
    return true;
}

// Writes the planned vouchers: one transaction under the key lock, numbers
// drawn now.  False after a reported failure (nothing written).
bool StdImport::write() {
    // The key lock is taken before the transaction and held to the end of the function, so the
    // numbers drawn below are drawn under it.
    admin::KeyLockGuard lock(true);
    if (!lock) {
        db::WriteLog(m_db, QStringLiteral("K007"), 2);
        return false;
    }
    auto failed = [&](const QString& text) {
        common::ReportError(wrapped(QStringLiteral("引入凭证过程中出错，没有引入任何凭证！错误信息为：\r\n") + text));
        db::WriteLog(m_db, QStringLiteral("K007"), 2);
        return false;
    };
    WriteTransaction tx(m_db);
    if (!tx.active())
        return failed(tx.beginError().text);
    status(QStringLiteral("执行引入操作..."));
    // The highest kept number of each period and group: drawn numbers go
    // above it, so a voucher written later in the run keeps its number.
    std::map<std::pair<int, QString>, int> highestKept;
    // Kept numbers are gathered for all vouchers first, since a drawn number may be needed before
    // a voucher that keeps its own is written.
    for (const PlannedVoucher& p : m_planned)
        if (!p.draw) {
            int& h = highestKept[{p.period, p.group.toUpper()}];
            h = std::max(h, p.number);
        }
    QSet<qint64> serials;
    {
        // Serial numbers in use now; the loop adds each one it stores, so two vouchers of the file
        // cannot share one.
        auto q = m_db.prepare(QStringLiteral("SELECT DISTINCT FSerialNum FROM GLVch WHERE FSerialNum IS NOT NULL"));
        if (!q)
            return failed(q.error().text);
        if (auto r = q->forEach([&] { serials.insert(q->getInt(0)); }); !r)
            return failed(r.error().text);
    }
    voucher::VoucherWriter writer(m_db);
    // The numbers are settled here, kept or drawn. KeyTaken below then tells that another user has
    // taken one since the plan was made.
    writer.setKeepNumbers(true);
    std::map<std::pair<int, QString>, QString> touched;
    common::BeginProgress(QStringLiteral("引入凭证："), 0, int(m_planned.size()));
    int done = 0;
    for (const PlannedVoucher& p : m_planned) {
        const FileRow& first = *p.rows.front();
        PlannedVoucher v = p;
        if (v.draw) {
            auto next = voucher::NextVoucherNumber(m_db, v.period, v.group, false);
            if (!next) {
                common::EndProgress();
                return failed(next.error().text);
            }
            auto kept = highestKept.find({v.period, v.group.toUpper()});
            // If the set would give 5 but a later voucher of the same period and word keeps 12,
            // the drawn number is max(5, 13) = 13.
            v.number = std::max(*next, kept == highestKept.end() ? 0 : kept->second + 1);
        }
        voucher::VoucherHeader h;
        std::vector<voucher::VoucherEntry> e;
        // The header comes back with serial 0. It gets the file's serial only if that is positive,
        // fits 32 bits and is still free.
        buildVoucher(v, h, e);
        // The file's serial number when no voucher has it, else the next.
        if (first.serial && *first.serial > 0 && *first.serial <= 2147483647 && !serials.contains(*first.serial))
            h.FSerialNum = std::int32_t(*first.serial);
        // Set anew for each voucher, since the writer is shared by the whole run and the file may
        // name different preparers.
        writer.setPreparer(first.preparer);
        const voucher::SaveOutcome o = writer.save({voucher::VoucherMode::New, 0, QString(), 0}, h, e);
        if (o.result == voucher::SaveResult::KeyTaken) {
            common::EndProgress();
            return failed(QStringLiteral("凭证 %1 %2 已被其他用户使用，请重新引入。").arg(v.group).arg(v.number));
        }
        if (!o.saved()) {
            common::EndProgress();
            return failed(o.message + QStringLiteral(" 凭证号为：") + v.group + QLatin1Char(' ') +
                          QString::number(first.num.value_or(0)));
        }
        serials.insert(h.FSerialNum);
        // buildVoucher does not carry the deleted flag, so it is set on the stored rows
        // afterwards, within the same transaction.
        if (first.deleted.value_or(false)) {
            if (auto r = m_db.exec(QStringLiteral("UPDATE GLVch SET FDeleted = 1 WHERE FPeriod = ? AND FGroup = ? AND FNum = ?"),
                                   {h.FPeriod, h.FGroup, h.FNum});
                !r) {
                common::EndProgress();
                return failed(r.error().text);
            }
        }
        // Words that differ only in case share one key, and the first spelling met is kept, so
        // each counter is raised once.
        touched.emplace(std::make_pair(h.FPeriod, h.FGroup.toUpper()), h.FGroup);
        status(QStringLiteral("成功引入了当前凭证..."));
        common::SetProgress(++done);
    }
    common::EndProgress();
    // The counters stand at least at the highest numbers now stored.
    for (const auto& [key, group] : touched) {
        auto state = voucher::ReadNumberState(m_db, key.first, group, false);
        auto next = voucher::NextVoucherNumber(m_db, key.first, group, false);
        if (!state || !next)
            return failed(!state ? state.error().text : next.error().text);
        // A counter is never lowered: with counter 9 and next number 13 it becomes 12, while a
        // counter of 20 stays 20.
        const int counter = std::max(state->counter.value_or(0), *next - 1);
        if (auto r = voucher::StoreVoucherMaxNumber(m_db, key.first, group, counter); !r)
            return failed(r.error().text);
    }
    // Raises the serial counter only when it lies below the highest stored serial. An error is
    // ignored when the set has no such table.
    if (auto r = m_db.exec(QStringLiteral("UPDATE GLVchSerialNum SET FVchSerialNum = (SELECT MAX(FSerialNum) FROM GLVch) "
                                          "WHERE FVchSerialNum < (SELECT MAX(FSerialNum) FROM GLVch)"));
        !r && m_db.tableExists(QStringLiteral("GLVchSerialNum")))
        return failed(r.error().text);
    // Logged before the commit, so that the entry is part of the same transaction as the vouchers.
    db::WriteLog(m_db, QStringLiteral("K007"), 3);
    if (auto r = tx.commit(); !r)
        return failed(r.error().text);
    return true;
}

// True only when vouchers were written. A run that the user confirmed with nothing accepted is
// logged as finished but gives false, and the entry windows are not refreshed.
bool StdImport::run() {
    m_path = m_c.path();
    common::Ui().setWaitCursor(true);
    status(QStringLiteral("准备引入凭证..."));
    bool ok = plan();
    if (ok && !m_planned.empty())
        ok = write();
    else if (ok)
        db::WriteLog(m_db, QStringLiteral("K007"), 3);
    common::Ui().setWaitCursor(false);
    status(QString());
    if (ok && !m_planned.empty())
        common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    return ok && !m_planned.empty();
}

}  // namespace

void SetVoucherRangeAsker(VoucherRangeAsker asker) { rangeAsker() = std::move(asker); }

void SetImportProblemsAsker(ImportProblemsAsker asker) { problemsAsker() = std::move(asker); }

// Asks for the file and then the range, for import and export alike; the title decides which rules
// apply to the file. False means cancelled or refused, with the message already shown.
bool AskVoucherFile(Db& db, const QString& title, bool openMode) {
    status(QStringLiteral("打开文件"));
    common::FileDialogRequest request;
    request.title = title;
    request.filter = QStringLiteral("凭证文件(*.dbf)|*.dbf|");
    request.defaultExt = QStringLiteral("DBF");
    request.save = !openMode;
    request.fileMustExist = openMode;
    // The dialog's own overwrite question is off because the choice between overwriting and
    // appending is asked below.
    request.confirmOverwrite = false;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status != common::FileDialogAnswer::Status::Chosen) {
        if (answer.status == common::FileDialogAnswer::Status::Failed)
            common::ReportFileError(QString());
        status(QString());
        return false;
    }
    const QFileInfo chosen(answer.fileName.trimmed());
    const QString setPath = db.path();
    // The canonical paths catch the open set reached through a link. A new export file has an
    // empty canonical path, which cannot equal that of the existing set.
    if (QFileInfo(setPath).canonicalFilePath() == chosen.canonicalFilePath() ||
        chosen.absoluteFilePath() == QFileInfo(setPath).absoluteFilePath()) {
        common::ShowInfo(QStringLiteral("凭证文件不能是从当前账套文件！"));
        status(QString());
        return false;
    }
    VoucherFileChoice& c = CurrentVoucherFileChoice;
    c.folder = chosen.absolutePath();
    c.fileName = chosen.fileName().trimmed();
    // A name without the extension is put in capitals and completed: "vch" becomes VCH.DBF, while
    // "vch.dbf" stays as typed.
    if (!c.fileName.toUpper().contains(QLatin1String(".DBF")))
        c.fileName = c.fileName.toUpper() + QStringLiteral(".DBF");
    // Cleared first, since the choice still holds the answers of the run before.
    c.append = c.overwrite = false;
    if (title == kImportTitle) {
        if (!QFileInfo::exists(c.path())) {
            common::ShowInfo(wrapped(QStringLiteral("您选择的凭证文件不存在！不能引入凭证。")));
            status(QString());
            return false;
        }
        if (!CheckVoucherFileFormat(c.path())) {
            common::ShowInfo(WrongVoucherFileFormatText());
            status(QString());
            return false;
        }
    } else if (QFileInfo::exists(c.path())) {
        const int a = common::Ui().messageBox(QStringLiteral("您选择的凭证文件已经存在！是覆盖还是追加？\r\n\r\n"
                                                             "按“是(Y)”键覆盖，“否(N)”键追加。"),
                                              common::MsgStyle::YesNoCancel | common::MsgStyle::Question, kInfoTitle);
        if (a == common::MsgResult::Yes) {
            c.overwrite = true;
        } else if (a == common::MsgResult::No) {
            // Records can be appended only to a file that already has the standard fields, so its
            // format is tested before the answer is accepted.
            if (!CheckVoucherFileFormat(c.path())) {
                common::ShowInfo(WrongVoucherFileFormatText());
                status(QString());
                return false;
            }
            c.append = true;
        } else {
            status(QString());
            return false;
        }
    }
    // Asked last, when the file is settled. The dialog receives the shared choice and fills in
    // dates, group, numbers and options.
    if (!rangeAsker() || !rangeAsker()(title, c)) {
        status(QString());
        return false;
    }
    status(QString());
    return true;
}

bool ReadStdVoucherFile(Db& db, const VoucherFileChoice& choice) {
    StdImport run(db, choice);
    return run.run();
}

void ImportStdVouchers() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Logged before the administrator test, so a refused attempt is recorded too.
    db::WriteLog(*db, QStringLiteral("K007"), 1);
    if (RefusedNonAdministrator(*db, QStringLiteral("K007"), QStringLiteral("引入凭证")))
        return;
    if (!AskVoucherFile(*db, kImportTitle, true))
        return;
    (void)ReadStdVoucherFile(*db, CurrentVoucherFileChoice);
}

}  // namespace qb::exchange
