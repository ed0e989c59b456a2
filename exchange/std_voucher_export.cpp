// The export of the standard voucher file: the vouchers of the chosen dates
// and group, written into a file finished beside the target that then takes
// its place.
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
#include "exchange/std_voucher_layout.h"
#include "exchange/std_voucher_shared.h"
#include "platform/dbf/dbf_table.h"
#include "platform/file_replace.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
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

namespace {

using namespace stdvch;


// One GLVch entry on its way to the file. clsId, qty and price are kept as Value so that a null
// stays apart from a zero: WriteExportRow leaves FQty unwritten for a null quantity but writes a
// zero one.
struct ExportRow {
    QDate date;
    int period = 0;
    QString group;
    int num = 0, entry = 0;
    QString exp, account, objId, custId, deptId, emplId, transId, cyId;
    Value clsId;
    double rate = 0;
    Money fcy, debit, credit;
    Value qty, price;
    QString settleCode, settleNo, preparer, poster, checker, module;
    qint64 attachment = 0;
    bool posted = false, deleted = false;
    qint64 serial = 0;
};

// Reads the chosen entries and returns them in voucher order. The SQL text and params grow in
// step: a condition with a question mark must push its value at the same place, since bindAll
// takes them by position.
Result<std::vector<ExportRow>> SelectExportRows(Db& db, const VoucherFileChoice& c) {
    QString sql = QStringLiteral(
        "SELECT FDate, FPeriod, FGroup, FNum, FEntryID, FExp, FAcctID, FClsID, FObjID, FCustID, FDeptID, "
        "FEmplID, FTransID, FCyID, FExchRate, FFcyAmt, FQty, FPrice, FDebit, FCredit, FSettleCode, FSettleNo, "
        "FPreparer, FPoster, FChecker, FAttachment, coalesce(FPosted, 0), FModule, coalesce(FDeleted, 0), "
        "FSerialNum FROM GLVch WHERE date(FDate) >= date(?) AND date(FDate) <= date(?) ");
    Params params{c.startDate, c.endDate};
    if (c.group != kAll) {
        sql += QStringLiteral("AND FGroup = ? ");
        params.push_back(c.group);
        // Number limits count only together with one chosen group. A blank limit is open, and a
        // fraction is cut off: "12.7" selects from 12.
        if (!c.firstNumber.trimmed().isEmpty()) {
            sql += QStringLiteral("AND FNum >= ? ");
            params.push_back(qint64(c.firstNumber.trimmed().toDouble()));
        }
        if (!c.lastNumber.trimmed().isEmpty()) {
            sql += QStringLiteral("AND FNum <= ? ");
            params.push_back(qint64(c.lastNumber.trimmed().toDouble()));
        }
    }
    // all overrides postedOnly. A null FPosted counts as unposted here, and a null FDeleted below
    // as not deleted.
    if (!c.all)
        sql += c.postedOnly ? QStringLiteral("AND coalesce(FPosted, 0) <> 0 ") : QStringLiteral("AND coalesce(FPosted, 0) = 0 ");
    if (!c.includeDeleted)
        sql += QStringLiteral("AND coalesce(FDeleted, 0) = 0 ");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<ExportRow> rows;
    auto r = q->forEach([&] {
        ExportRow x;
        // Columns are read by their position in the SELECT list: 0 to 5 here, the trimmed codes 6
        // and 8 to 11, then 12 to 15, 18 to 25 and the flags up to 29. A column inserted in the
        // SELECT shifts all positions after it.
        ReadColumns(*q, 0, x.date, x.period, x.group, x.num, x.entry, x.exp);
        x.account = q->getText(6).trimmed();
        x.clsId = q->isNull(7) ? Value::null() : Value(q->getInt(7));
        x.objId = q->getText(8).trimmed();
        x.custId = q->getText(9).trimmed();
        x.deptId = q->getText(10).trimmed();
        x.emplId = q->getText(11).trimmed();
        ReadColumns(*q, 12, x.transId, x.cyId, x.rate, x.fcy);
        x.qty = q->isNull(16) ? Value::null() : Value(q->getDouble(16));
        x.price = q->isNull(17) ? Value::null() : Value(q->getMoney(17));
        ReadColumns(*q, 18, x.debit, x.credit, x.settleCode, x.settleNo, x.preparer, x.poster, x.checker,
                    x.attachment);
        x.posted = q->getInt(26) != 0;
        x.module = q->getText(27);
        x.deleted = q->getInt(28) != 0;
        x.serial = q->getInt(29);
        rows.push_back(std::move(x));
    });
    if (!r)
        return r.error();
    // In voucher order, debits before credits within a voucher: sorted here
    // rather than by the engine, which would sort whole rows.  Voucher words
    // compare as the column does (NOCASE: ASCII letters folded).
    auto word = [](const QString& a, const QString& b) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            // Only a to z are folded to capitals (b, 98, becomes 66, B); other characters compare
            // by their UTF-16 value. "ab" and "AB" are equal, and a word that is the beginning of
            // another comes first.
            char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
            if (x >= u'a' && x <= u'z')
                x = char16_t(x - 32);
            if (y >= u'a' && y <= u'z')
                y = char16_t(y - 32);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    };
    // Indexes are sorted instead of the rows, so each large row is moved only once, at the end.
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t ia, std::uint32_t ib) {
        const ExportRow& a = rows[ia];
        const ExportRow& b = rows[ib];
        if (a.period != b.period)
            return a.period < b.period;
        if (a.date != b.date)
            return a.date < b.date;
        if (const int w = word(a.group, b.group); w != 0)
            return w < 0;
        if (a.num != b.num)
            return a.num < b.num;
        if (a.entry != b.entry)
            return a.entry < b.entry;
        // Reached only when the entry numbers are equal too. A debit of 100 gives -100 and a
        // credit of 100 gives 100, so the debit comes first.
        return a.credit - a.debit < b.credit - b.debit;
    });
    std::vector<ExportRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in order, so no row is moved from twice.
    for (std::uint32_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

// Text of an export field: TAB, CR and LF become blanks.
QString flat(const QString& text) {
    const auto plain = [](QChar ch) { return ch != QLatin1Char('\t') && ch != QLatin1Char('\r') && ch != QLatin1Char('\n'); };
    // Text without these characters is returned as it is. Otherwise each one is replaced by one
    // blank, so the length stays the same: CR LF becomes two blanks.
    if (std::all_of(text.begin(), text.end(), plain))
        return text;
    QString out = text;
    for (QChar& ch : out)
        if (!plain(ch))
            ch = QLatin1Char(' ');
    return out;
}

// The numbers of the fields an export writes, looked up once per file.
struct ExportFields {
    // The members bear the names of the file's fields, with the file's own spelling, and hold
    // their positions in the table.
    int FPeriod = -1;
    int FGroup = -1;
    int FNum = -1;
    int FEntryID = -1;
    int FExp = -1;
    int FAcctID = -1;
    int FTransID = -1;
    int FCyID = -1;
    int FDC = -1;
    int FFcyAmt = -1;
    int FPrice = -1;
    int FDebit = -1;
    int FCredit = -1;
    int FSettlCode = -1;
    int FSettleNo = -1;
    int FPrepare = -1;
    int FPoster = -1;
    int FChecker = -1;
    int FAttchment = -1;
    int FModule = -1;
    int FSerialNo = -1;
    int FUNITNAME = -1;
    int fDate = -1;
    int FExchrate = -1;
    int FQty = -1;
    int FPosted = -1;
    int FDeleted = -1;
    // Index i belongs to the field whose name ends in i + 1: objId[0] is fobjid1 and objName[3] is
    // FObjName4.
    std::array<int, 4> objId{}, clsName{}, objName{};
};

// The spellings (FSettlCode, FPrepare, FAttchment, FExchrate) belong to the file format.
// ReadFileRows asks for the same names, so one side cannot be changed alone.
ExportFields ExportFieldsOf(const dbf::DbfTable& t) {
    ExportFields f;
    f.FPeriod = t.fieldIndex(QStringLiteral("FPeriod"));
    f.FGroup = t.fieldIndex(QStringLiteral("FGroup"));
    f.FNum = t.fieldIndex(QStringLiteral("FNum"));
    f.FEntryID = t.fieldIndex(QStringLiteral("FEntryID"));
    f.FExp = t.fieldIndex(QStringLiteral("FExp"));
    f.FAcctID = t.fieldIndex(QStringLiteral("FAcctID"));
    f.FTransID = t.fieldIndex(QStringLiteral("FTransID"));
    f.FCyID = t.fieldIndex(QStringLiteral("FCyID"));
    f.FDC = t.fieldIndex(QStringLiteral("FDC"));
    f.FFcyAmt = t.fieldIndex(QStringLiteral("FFcyAmt"));
    f.FPrice = t.fieldIndex(QStringLiteral("FPrice"));
    f.FDebit = t.fieldIndex(QStringLiteral("FDebit"));
    f.FCredit = t.fieldIndex(QStringLiteral("FCredit"));
    f.FSettlCode = t.fieldIndex(QStringLiteral("FSettlCode"));
    f.FSettleNo = t.fieldIndex(QStringLiteral("FSettleNo"));
    f.FPrepare = t.fieldIndex(QStringLiteral("FPrepare"));
    f.FPoster = t.fieldIndex(QStringLiteral("FPoster"));
    f.FChecker = t.fieldIndex(QStringLiteral("FChecker"));
    f.FAttchment = t.fieldIndex(QStringLiteral("FAttchment"));
    f.FModule = t.fieldIndex(QStringLiteral("FModule"));
    f.FSerialNo = t.fieldIndex(QStringLiteral("FSerialNo"));
    f.FUNITNAME = t.fieldIndex(QStringLiteral("FUNITNAME"));
    f.fDate = t.fieldIndex(QStringLiteral("fDate"));
    f.FExchrate = t.fieldIndex(QStringLiteral("FExchrate"));
    f.FQty = t.fieldIndex(QStringLiteral("FQty"));
    f.FPosted = t.fieldIndex(QStringLiteral("FPosted"));
    f.FDeleted = t.fieldIndex(QStringLiteral("FDeleted"));
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        f.objId[std::size_t(i)] = t.fieldIndex(QStringLiteral("fobjid") + n);
        f.clsName[std::size_t(i)] = t.fieldIndex(QStringLiteral("fclsname") + n);
        f.objName[std::size_t(i)] = t.fieldIndex(QStringLiteral("FObjName") + n);
    }
    return f;
}

// Appends one record and fills it. With tq the summary is written whole, the account code dotted,
// the items packed into the first slots and the unit added. After an error the record stays partly
// filled, so the caller has to give up the whole work file.
Result<void> WriteExportRow(dbf::DbfTable& t, const ExportFields& f, const SetLookups& s, const ExportRow& x, bool tq) {
    auto rec = t.appendRecord();
    if (!rec)
        return rec.error();
    const int r = *rec;
    // The first failing field ends the row: every later setter does nothing
    // and the row's answer is that failure.
    Result<void> status;
    auto set = [&](auto&& write) {
        if (status)
            status = write();
    };
    // An empty text is not written at all; the field stays as appendRecord left it.
    auto text = [&](int field, const QString& value) {
        if (!value.isEmpty())
            set([&] { return t.setText(r, field, flat(value)); });
    };
    auto money = [&](int field, Money value) { set([&] { return t.setMoney(r, field, value); }); };
    auto integer = [&](int field, qint64 value) { set([&] { return t.setInteger(r, field, value); }); };
    auto number = [&](int field, double value) { set([&] { return t.setNumber(r, field, value); }); };
    auto logical = [&](int field, bool value) { set([&] { return t.setLogical(r, field, value); }); };
    set([&] { return t.setDate(r, f.fDate, x.date); });
    integer(f.FPeriod, x.period);
    text(f.FGroup, x.group);
    integer(f.FNum, x.num);
    integer(f.FEntryID, x.entry);
    // The plain format takes the first 30 characters of the summary.
    text(f.FExp, tq ? x.exp : x.exp.left(30));
    text(f.FAcctID, tq ? DottedAccountCode(x.account) : x.account);

    // Null for a code the set does not know. Such a row is still exported, but without items, FDC
    // and unit.
    const AccountFacts* account = s.account(x.account);
    struct Slot {
        Value cls;
        QString code;
    };
    // The up to four item slots of the record, each a class with an item code. Slots left
    // untouched have an empty code and write nothing.
    std::array<Slot, 4> slots{};
    if (account) {
        // The entry's own class and object come first; the customer, department and employee
        // columns go with the fixed classes 1, 2 and 3.
        const std::array<Slot, 4> natural{Slot{x.clsId, x.objId}, Slot{Value(1), x.custId}, Slot{Value(2), x.deptId},
                                          Slot{Value(3), x.emplId}};
        if (!tq) {
            slots = natural;
            // The loop below writes the class name of slot 0 even without a code. For a
            // multi-class account with no object of its own the class is dropped, or a class name
            // would stand there with no item.
            if (account->multiClass && x.objId.isEmpty())
                slots[0].cls = Value::null();
        } else if (!account->multiClass) {
            // A single-class account has only its own class and object in the tq format; the other
            // three columns are not exported.
            slots[0] = natural[0];
        } else {
            // Filled slots move to the front. With only a customer C1 and an employee E7, slot 0
            // gets class 1 with C1 and slot 1 class 3 with E7; the plain format keeps them in
            // slots 1 and 3.
            std::size_t n = 0;
            for (const Slot& slot : natural)
                if (!slot.code.isEmpty() && !slot.cls.isMissing())
                    slots[n++] = slot;
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& slot = slots[i];
        // Slot 0 names its class whenever there is one, so an account's class shows even where the
        // item is blank. The others name it only beside a code, as their classes are fixed and
        // would otherwise appear in every row.
        const bool keepClass = i == 0 ? !slot.cls.isMissing() : !slot.code.isEmpty();
        text(f.objId[i], slot.code);
        if (keepClass)
            text(f.clsName[i], s.className(slot.cls).value_or(QString()));
        text(f.objName[i], s.itemName(slot.cls, slot.code).value_or(QString()));
    }
    text(f.FTransID, x.transId);
    text(f.FCyID, x.cyId);
    number(f.FExchrate, x.rate);
    if (account)
        integer(f.FDC, account->dc);
    money(f.FFcyAmt, x.fcy);
    // A missing quantity leaves the field unwritten, whereas a missing price is written as zero.
    if (!x.qty.isMissing())
        number(f.FQty, x.qty.toDouble());
    money(f.FPrice, x.price.isMissing() ? Money() : x.price.toMoney());
    money(f.FDebit, x.debit);
    money(f.FCredit, x.credit);
    text(f.FSettlCode, x.settleCode);
    text(f.FSettleNo, x.settleNo);
    text(f.FPrepare, x.preparer);
    text(f.FPoster, x.poster);
    text(f.FChecker, x.checker);
    integer(f.FAttchment, x.attachment);
    logical(f.FPosted, x.posted);
    text(f.FModule, x.module);
    logical(f.FDeleted, x.deleted);
    integer(f.FSerialNo, x.serial);
    if (tq && account && account->qtyAux)
        text(f.FUNITNAME, account->unit);
    return status;
}

// Both commands run through here. The log gets 1 at the start and 4 when the file or range
// question is not completed; WriteStdVoucherFile logs 3 at its normal end. Its result is dropped
// because it has already told the user how it went.
void RunExport(bool tq) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    db::WriteLog(*db, QStringLiteral("K008"), 1);
    if (RefusedNonAdministrator(*db, QStringLiteral("K008"), tq ? QStringLiteral("引出Tq标准格式凭证")
                                                               : QStringLiteral("引出凭证")))
        return;
    if (!AskVoucherFile(*db, QStringLiteral("引出凭证"), false)) {
        db::WriteLog(*db, QStringLiteral("K008"), 4);
        return;
    }
    (void)WriteStdVoucherFile(*db, CurrentVoucherFileChoice, tq);
}

}  // namespace

// Returns the number of entries written, 0 when none matched and -1 after a reported failure.
// Every way out calls end() before its message, so no progress display stays behind the box.
int WriteStdVoucherFile(Db& db, const VoucherFileChoice& c, bool tq) {
    const QString what = tq ? QStringLiteral("Tq标准格式凭证") : QStringLiteral("凭证");
    common::WaitScope wait;
    status(QStringLiteral("准备引出") + what + QStringLiteral("..."));
    auto end = [&] {
        common::EndProgress();
        status(QString());
    };
    auto rows = SelectExportRows(db, c);
    // The lookups are read only when the rows could be read. Otherwise the result carries the
    // rows' error, and one test below covers both.
    auto lookups = rows ? ReadLookups(db) : Result<SetLookups>(rows.error());
    if (!rows || !lookups) {
        end();
        common::ReportError(wrapped((tq ? QStringLiteral("Tq标准格式凭证引出过程中出错！错误信息为：")
                                        : QStringLiteral("凭证引出过程中出错！错误信息为：")) +
                                    QStringLiteral("\r\n") + (!rows ? rows.error().text : lookups.error().text)));
        return -1;
    }
    if (rows->empty()) {
        end();
        common::Ui().beep();
        common::ShowMessageBox(QStringLiteral("源文件中没有满足条件的") + what + QStringLiteral("。"),
                               common::MsgStyle::Information, kInfoTitle);
        // Nothing to write ends as a run that wrote its nothing: the file
        // is left as it was.
        db::WriteLog(db, QStringLiteral("K008"), 3);
        common::ShowMessageBox(QStringLiteral("引出操作已正常结束。"), common::MsgStyle::Information, kInfoTitle);
        return 0;
    }
    // The file is finished beside the target and then takes its place: a
    // failure midway leaves the former file as it was.
    const QString target = c.path();
    // The work file lies in the target's folder because a file can be swapped in as one step only
    // within one file system. The twelve random digits keep two exports into the same folder
    // apart.
    const QString work = QDir(c.folder).filePath(QStringLiteral("~qb%1.dbf").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    // The single way out after the work file's name is settled: it removes that file, clears the
    // progress, reports, and gives the -1 to return.
    auto fail = [&](const QString& text) {
        QFile::remove(work);
        end();
        common::ReportError(wrapped((tq ? QStringLiteral("Tq标准格式凭证引出过程中出错！错误信息为：")
                                        : QStringLiteral("凭证引出过程中出错！错误信息为：")) +
                                    QStringLiteral("\r\n") + text));
        return -1;
    };
    std::unique_ptr<dbf::DbfTable> table;
    if (c.append) {
        // Appending works on a copy of the target, so the former records are in the work file when
        // the new ones are added and the target itself stays untouched until the replacement.
        if (auto r = CopyFileDurably(target, work, FileMode(target)); !r)
            return fail(r.error().text);
        auto t = dbf::DbfTable::open(work, true);
        if (!t)
            return fail(t.error().text);
        table = std::move(*t);
    } else {
        auto t = dbf::DbfTable::create(work, StdVoucherFieldDefs());
        if (!t)
            return fail(t.error().text);
        table = std::move(*t);
    }
    // Looked up in the table just opened, as the positions belong to that table.
    const ExportFields fields = ExportFieldsOf(*table);
    common::BeginProgress(QStringLiteral("引出") + what + QStringLiteral("："), 0, int(rows->size()));
    int i = 0;
    for (const ExportRow& x : *rows) {
        // Status and progress are refreshed once in 256 rows to keep the loop fast: the status at
        // rows 0, 256 and 512, the progress after 256 and 512 rows are written.
        if ((i & 255) == 0)
            status(QStringLiteral("引出") + what + x.group + QString::number(x.num) + QStringLiteral("..."));
        if (auto r = WriteExportRow(*table, fields, *lookups, x, tq); !r)
            return fail(r.error().text);
        if ((++i & 255) == 0)
            common::SetProgress(i);
    }
    // An error while closing counts as a failed export. The target must not be replaced by a file
    // whose writing did not complete.
    if (auto r = table->close(); !r)
        return fail(r.error().text);
    // The table object is released before its file is moved over the target.
    table.reset();
    if (auto r = ReplaceFileAtomically(work, target, DefaultNewFileMode()); !r)
        return fail(r.error().text);
    end();
    db::WriteLog(db, QStringLiteral("K008"), 3);
    common::ShowMessageBox(QStringLiteral("引出操作已正常结束。"), common::MsgStyle::Information, kInfoTitle);
    return int(rows->size());
}

void ExportStdVouchers() { RunExport(false); }

void ExportTqStdVouchers() { RunExport(true); }

}  // namespace qb::exchange
