/*
 * Prints a list of vouchers as one job, either drawn page by page through `m_job` or on
 * pre-printed forms through `m_notes`. A prepare call selects the vouchers and works out how many
 * entries each will print; the matching run call then starts the printer, which calls back into
 * this class. The callbacks read each voucher again into `m_header`, `m_entries` and `m_others`,
 * with `m_current` naming the one held there. `m_noteType` tells the two ways apart: it is empty
 * for drawn pages. prepare must come before run, and prepareNotes before runNotes.
 */
#include "voucher/print/batch_print.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/messages.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/print/note_voucher_fields.h"
#include "voucher/print/page_common.h"
#include "voucher/print/print_entries.h"
#include "voucher/print/voucher_page.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <algorithm>

namespace qb::voucher {

namespace {

// Entries of a stored voucher as summing counts them (account, currency,
// class and item are what it compares).
std::vector<VoucherEntry> StoredEntries(Db& db, const BatchJobVoucher& v) {
    std::vector<VoucherEntry> entries;
    // A failed prepare gives an empty list, and a failed step below ends the loop like the end of
    // the rows, so callers see no error from here.
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FCyID, FClsID, FObjID, FDebit, FCredit FROM GLVch "
                                       "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID"));
    if (!q)
        return entries;
    q->bind(1, v.period).bind(2, v.group).bind(3, v.number);
    while (q->next().valueOr(false)) {
        VoucherEntry e;
        e.FAcctID = q->getText(0);
        e.FCyID = q->getText(1);
        // A NULL class stays null and does not turn into class 0.
        e.FClsID = q->isNull(2) ? Value::null() : Value(q->getInt(2));
        ReadColumns(*q, 3, e.FObjID, e.FDebit, e.FCredit);
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

Result<std::vector<BatchJobVoucher>> SelectJobVouchers(Db& db, std::int32_t journalKey,
                                                       const std::optional<QString>& group) {
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    // The selection holds only voucher keys. The inner join brings in their entries for the count,
    // and a selected voucher that has no entries any more drops out.
    QString sql = QStringLiteral(
        "SELECT GLVch.FPeriod, GLVch.FGroup, GLVch.FNum, COUNT(GLVch.FEntryID) FROM GLVchFilter "
        "INNER JOIN GLVch ON GLVch.FGroup = GLVchFilter.FGroup AND GLVch.FPeriod = GLVchFilter.FPeriod "
        "AND GLVch.FNum = GLVchFilter.FNum WHERE GLVchFilter.FUID = ?");
    // The values must follow the order of the question marks: journal key, preparer values, group.
    Params params{journalKey};
    if (!preparer.sql.isEmpty()) {
        sql += QLatin1Char(' ') + preparer.sql;
        for (const Value& p : preparer.params)
            params.push_back(p);
    }
    // A group that is set but blank selects the vouchers with a blank group; only an unset one
    // means no limit.
    if (group) {
        sql += QStringLiteral(" AND GLVch.FGroup = ?");
        params.push_back(*group);
    }
    sql += QStringLiteral(" GROUP BY GLVch.FPeriod, GLVch.FGroup, GLVch.FNum "
                          "ORDER BY GLVch.FPeriod, GLVch.FGroup, GLVch.FNum");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<BatchJobVoucher> list;
    // A read error part way returns the error, not a shortened list that would print as if
    // complete.
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        BatchJobVoucher v;
        // The targets are filled in the column order of the SELECT.
        ReadColumns(*q, 0, v.period, v.group, v.number, v.entryRows);
        list.push_back(std::move(v));
    }
    return list;
}

// The callbacks capture `this`, so the object must stay where it was built: a copy would carry
// callbacks that point at the first object.
BatchVoucherPrint::BatchVoucherPrint(Db& db) : m_db(db) {
    m_job.setPageEvent([this](PageDc& dc, int i, int, int page, int pages, int top) {
        renderPage(dc, i, page, pages, top);
    });
    m_job.setDataEvent([this](int voucher, int row, const QString& name) { return dataText(voucher, row, name); });
    // The printer asks before it starts, and a false from beginNotes cancels the run.
    m_notes.onBeforePrint = [this](bool, bool& cancel) { cancel = !beginNotes(); };
    m_notes.onFieldValue = [this](const QString& name, int record, int entry, QString& value) {
        noteField(name, record, entry, value);
    };
    m_notes.onFormatValue = [](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
    };
}

// The old list is replaced only when the new selection has vouchers. After either message
// `m_vouchers` still holds the earlier job.
bool BatchVoucherPrint::selectJob(std::int32_t journalKey, const std::optional<QString>& group) {
    common::BeginWait();
    auto list = SelectJobVouchers(m_db, journalKey, group);
    common::EndWait();
    if (!list) {
        common::ReportError(QString::fromUtf8("读取要打印的凭证出错。"));
        return false;
    }
    if (list->empty()) {
        common::ShowInfo(QString::fromUtf8("要打印的凭证数为零。"));
        return false;
    }
    m_vouchers = std::move(*list);
    // The index belongs to the old list; kept, it could pass for a voucher already read in the new
    // one.
    m_current = -1;
    m_job.JobTitle = QString::fromUtf8("记账凭证");
    m_job.setVoucherCount(int(m_vouchers.size()));
    return true;
}

// Settles the entry count of each voucher before anything is drawn. The stored entries are read
// here only to count; renderPage reads the voucher again when it prints.
bool BatchVoucherPrint::prepare(std::int32_t journalKey, const std::optional<QString>& group) {
    const auto format = LoadDefaultVoucherFormat(m_db);
    if (!format) {
        common::ShowInfo(QString::fromUtf8("请先设置打印格式。"));
        return false;
    }
    m_format = *format;
    // An empty type turns splitsCash off, so drawn pages keep the cash entry in `m_entries`.
    m_noteType.clear();
    if (!selectJob(journalKey, group))
        return false;
    // Without a length the format sums nothing and `folded` stays 0.
    const auto length = PrintLevelCodeLength(m_format.FPrnAcctLevel);
    for (std::size_t k = 0; k < m_vouchers.size(); ++k) {
        BatchJobVoucher& v = m_vouchers[k];
        const std::vector<VoucherEntry> stored = StoredEntries(m_db, v);
        v.folded = length ? CountEntriesFoldedAtLevel(stored, *length, m_format.FIncludeObj) : 0;
        v.groupType = GetVoucherGroupType(m_db, v.group);
        if (admin::RegionalVoucherPrint && (v.groupType == 0 || v.groupType == 1)) {
            // The cash entry goes above the table only when it is the one
            // entry on the voucher's own side; otherwise the voucher prints
            // as a general one, so that no entry is lost.
            int onCashSide = 0;
            // Type 0 looks at the debit side, type 1 at the credit side. For type 0, debits of
            // 100, 0 and 0 give 1 and the entry goes apart; debits of 60 and 40 give 2 and the
            // voucher prints as a general one. The entries are counted as stored, before any
            // summing.
            for (const VoucherEntry& e : stored)
                onCashSide += !(v.groupType == 0 ? e.FDebit : e.FCredit).isZero();
            v.cashApart = onCashSide == 1;
        }
        auto& slot = m_job.voucher(int(k));
        slot.period = v.period;
        slot.group = v.group;
        slot.number = v.number;
        // With 8 rows, 3 folded away and the cash entry apart, 8 - 3 - 1 leaves 4 entries for the
        // table.
        slot.entryCount = v.entryRows - v.folded - (v.cashApart ? 1 : 0);
        ApplyPrintColumnLayout(m_job, m_format, int(k));
    }
    ApplyDefaultPrintFonts(m_db, m_job, QStringLiteral("Journal"));
    return true;
}

bool BatchVoucherPrint::run(int action, QWidget* parent) {
    // Forgets the voucher of an earlier run, so dataText gives empty text until a page has read
    // its voucher.
    m_current = -1;
    return m_job.RunAction(action, parent);
}

bool BatchVoucherPrint::prepareNotes(std::int32_t journalKey, const QString& noteType,
                                     const std::optional<QString>& group) {
    // True only when the query succeeds and gives a value.
    const auto has = [this](const char* sql, const Params& params) {
        const auto v = m_db.scalar(QString::fromUtf8(sql), params);
        return v && !v->isNull();
    };
    // The order of the two checks matters: NotePrintId is read after PrepareNotePrint has run for
    // this document type.
    if (!common::PrepareNotePrint(m_db, noteType, false) ||
        !has("SELECT 1 FROM GLNoteFile WHERE FID = ?", {common::NotePrintId})) {
        common::ShowInfo(QString::fromUtf8("无套打设置"));
        return false;
    }
    // Summing on forms follows the default voucher format; without one
    // nothing is summed.
    const auto format = LoadDefaultVoucherFormat(m_db);
    m_format = format.value_or(PrintFormat{});
    if (!format)
        m_format.FPrnAcctLevel = -1;
    m_noteType = noteType;
    if (!selectJob(journalKey, group))
        return false;
    const auto length = PrintLevelCodeLength(m_format.FPrnAcctLevel);
    for (std::size_t k = 0; k < m_vouchers.size(); ++k) {
        BatchJobVoucher& v = m_vouchers[k];
        // The entries are needed only for summing here, so they are not read at all when the
        // format sums nothing.
        v.folded = length ? CountEntriesFoldedAtLevel(StoredEntries(m_db, v), *length, m_format.FIncludeObj) : 0;
        v.groupType = GetVoucherGroupType(m_db, v.group);
        // With 6 rows, 2 folded and group type 1, the slot gets 6 - 2 - 1 = 3 entries; a type
        // outside 0 and 1 would get 4.
        auto& slot = m_job.voucher(int(k));
        slot.period = v.period;
        slot.group = v.group;
        slot.number = v.number;
        // Receipts and payments print their cash entry in the note's head.
        slot.entryCount = v.entryRows - v.folded - (v.groupType == 0 || v.groupType == 1 ? 1 : 0);
    }
    return true;
}

// Compares each voucher with the first one. The group types are filled in by the loops of prepare
// and prepareNotes, so the answer means something only after one of them.
int BatchVoucherPrint::JobGroupTypeState() const {
    if (m_vouchers.empty())
        return 0;
    for (const BatchJobVoucher& v : m_vouchers)
        if (v.groupType != m_vouchers.front().groupType)
            return 2;
    return 1;
}

QString BatchVoucherPrint::NoteTypeOfGroup(Db& db, const QString& noteType, int groupType) {
    if (groupType != 0 && groupType != 1)
        return noteType;
    const QString own = groupType == 0 ? QStringLiteral("00A") : QStringLiteral("00B");
    // The type must be bound to a layout that still exists in GLNoteFile. A missing type, or one
    // bound to no such layout, falls back to `noteType`.
    const auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLNoteFile WHERE FID = "
                                            "(SELECT FNotePrintID FROM GLNoteType WHERE FCode = ?)"),
                             {own});
    return v && !v->isNull() ? own : noteType;
}

bool BatchVoucherPrint::runNotes(int action) {
    // beginNotes takes the form from the first voucher and uses it for the whole run, which is why
    // mixed types are refused. An empty job is refused with the same message.
    if (JobGroupTypeState() != 1) {
        common::ShowInfo(QString::fromUtf8("在套打状态下，只能对一种类型的凭证进行连续打印，") + QStringLiteral("\n\n") +
                         QString::fromUtf8("     请在过滤条件中进行过滤后再打印 ！"));
        return false;
    }
    m_current = -1;
    return common::RunNoteAction(m_db, m_notes, action);
}

// Runs when the printer is about to start, through the callback set in the constructor. A false
// from here cancels the printing.
bool BatchVoucherPrint::beginNotes() {
    if (m_vouchers.empty())
        return false;
    // The type may now be "00A" or "00B" where prepareNotes checked the plain one, so the print
    // settings are prepared again for it.
    const QString type = NoteTypeOfGroup(m_db, m_noteType, m_vouchers.front().groupType);
    if (!common::PrepareNotePrint(m_db, type, false))
        return false;
    // One note per voucher, its rows the entries that print.
    if (!common::LoadNoteLayout(m_db, m_notes, 1, -1))
        return false;
    m_notes.setRecordCount(int(m_vouchers.size()));
    // Notes are numbered from 1 and job slots from 0. The count is held at zero or above, since
    // taking off the cash entry and the folded ones could push it lower.
    for (int n = 0; n < int(m_vouchers.size()); ++n)
        m_notes.setEntryCount(n + 1, std::max(0, m_job.voucher(n).entryCount));
    common::SetNotePrintTable(m_notes, common::NotePrintTable != 0);
    return true;
}

// Answers for the voucher in `m_current`, so that index has to be set before the call.
bool BatchVoucherPrint::splitsCash() const {
    if (m_current < 0 || m_current >= int(m_vouchers.size()))
        return false;
    const int type = m_vouchers[std::size_t(m_current)].groupType;
    return !m_noteType.isEmpty() && (type == 0 || type == 1);
}

// Loads voucher `i` in the shape it prints. The state is reset first and `m_current` set at once,
// so a failed read is remembered as this voucher with `m_currentRead` false.
bool BatchVoucherPrint::readVoucher(int i) {
    m_current = i;
    m_currentRead = false;
    m_currentFits = true;
    m_entries.clear();
    m_others.clear();
    if (i < 0 || i >= int(m_vouchers.size()))
        return false;
    const BatchJobVoucher& v = m_vouchers[std::size_t(i)];
    m_header = VoucherHeader{};
    m_header.FPeriod = v.period;
    m_header.FGroup = v.group;
    m_header.FNum = v.number;
    // A voucher deleted since the selection leaves its pages empty.
    if (!LoadVoucher(m_db, m_header, m_entries)) {
        m_entries.clear();
        return false;
    }
    // The entry counts were fixed at selection, so later additions are cut off: with 5 rows then
    // and 7 now, the last two do not print.
    if (int(m_entries.size()) > v.entryRows)
        m_entries.resize(std::size_t(v.entryRows));
    // The totals come from the separate entries, after the cut but before summing and before the
    // cash entry is taken out.
    SumVoucherTotals(m_header, m_entries);
    MergeEntriesByPrintLevel(m_header, m_entries, m_format);
    // `m_current` is already set, as splitsCash needs it. A false from the extraction is kept for
    // noteField, which then prints a notice in place of the values.
    if (splitsCash())
        m_currentFits = ExtractCashEntry(m_db, m_header, m_entries, m_others);
    m_currentRead = true;
    return true;
}

void BatchVoucherPrint::renderPage(PageDc& dc, int i, int page, int pages, int top) {
    if (i < 0 || i >= int(m_vouchers.size()))
        return;
    ApplyIniPrintFonts(m_job);
    const BatchJobVoucher& v = m_vouchers[std::size_t(i)];
    // Every page reads its voucher again: others may change it meanwhile.
    if (!readVoucher(i))
        return;
    // The slot's count is replaced for the drawing by what was really read, and put back at the
    // end of the method.
    auto& slot = m_job.voucher(i);
    const VoucherPageCall call{m_db, m_job, dc, i, page, pages, top, m_format};
    if (admin::RegionalVoucherPrint) {
        VoucherEntry cash;
        // Starts as a copy of all entries, so a voucher without a separate cash entry prints them
        // all beside an empty `cash`.
        std::vector<VoucherEntry> others = m_entries;
        if (v.cashApart)
            TakeCashEntry(m_db, m_header, m_entries, others, cash);
        slot.entryCount = int(others.size());
        PrintRegionalVoucherPage(call, m_header, others, cash);
    } else {
        slot.entryCount = int(m_entries.size());
        PrintVoucherPage(call, m_header, m_entries);
    }
    // Same formula as in prepare, so the slot holds the prepared count again after each page,
    // whatever this read found.
    slot.entryCount = v.entryRows - v.folded - (v.cashApart ? 1 : 0);
}

// Does not read a voucher itself: it answers only for the one last read with success and gives
// empty text for others.
QString BatchVoucherPrint::dataText(int voucher, int row, const QString& name) {
    QString value;
    if (voucher != m_current || !m_currentRead)
        return value;
    FillVoucherNoteField(m_db, row, name, value, m_header, splitsCash() ? m_others : m_entries);
    return value;
}

void BatchVoucherPrint::noteField(const QString& name, int record, int entry, QString& value) {
    if (name.trimmed().isEmpty())
        return;
    value = name;
    // Standard fields are answered first and need no voucher to be read.
    if (common::FillStandardNoteField(m_db, m_notes, name, record, entry, value))
        return;
    // The fields of one note come one after the other: its voucher is read
    // once per note, not once per field.
    if (record - 1 != m_current && !readVoucher(record - 1)) {
        value.clear();
        return;
    }
    // Reached when the read of this same voucher failed for an earlier field: the rest of the note
    // stays blank without trying again.
    if (!m_currentRead) {
        value.clear();
        return;
    }
    if (!m_currentFits) {
        value = QString::fromUtf8("套打格式不符");
        return;
    }
    // Cell text is asked of the job, whose data event is dataText. That one answers only for the
    // current voucher, so the read above has to come first.
    common::FillGridNoteField(
        m_db, m_notes, [this](int voucher, const QString& n, int row) { return m_job.CellText(voucher, n, row); },
        name, record, entry, value);
}

}  // namespace qb::voucher
