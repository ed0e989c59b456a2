/*
 * Finds the pre-printed layout of a note type and readies a printer with it. PrepareNotePrint
 * reads the type's row and leaves its ids, offsets and table switch in the globals below; the
 * layout loaders read those globals, so they must hold the right type before a load. A loader
 * checks and loads the layout file, then sets the record and entry counts. RunNoteAction comes
 * last: it applies the stored print setting and starts the action. Layouts and types come from the
 * account database, the rows to be counted from a separate scratch database.
 */
#include "common/note_print_setup.h"

#include "common/messages.h"
#include "common/path_helpers.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QVariant>
#include <QWidget>

namespace qb::common {

// These values describe one note type at a time: preparing another type replaces them, and a
// layout loaded afterwards takes the new id and offsets.
std::int32_t NotePrintId = 0;
std::int32_t NoteTypeId = 0;
std::int16_t NotePrintTable = 0;
float NoteLeftOffset = 0;
float NoteTopOffset = 0;
// A QPointer turns null by itself when the dialog is destroyed, so test it before each use.
QPointer<QWidget> NotePrintSetupDialog;

namespace {

// Receipt and payment vouchers have no layouts of their own: theirs are
// registered under the voucher type 2.
constexpr int kReceiptType = 24;
constexpr int kPaymentType = 25;
constexpr int kVoucherLayoutsType = 2;

const QString kNoLayout = QString::fromUtf8("该单据类型无套打格式设置。");

struct NoteTypeRow {
    int id = 0;
    int printId = 0;
    bool inUse = false;
    bool printTable = false;
    double left = 0;
    double top = 0;
};

// The condition becomes part of the SQL, so it must be fixed text with "?" for values. When
// several rows match, the lowest FID wins. A failed query and an empty result both give nullopt.
std::optional<NoteTypeRow> FirstNoteType(Db& db, const QString& where, const Params& params) {
    auto q = db.prepare(QStringLiteral("SELECT FID, FNotePrintID, FInUse, fPrintTable, FLeft, FTop FROM GLNoteType WHERE ") +
                        where + QStringLiteral(" ORDER BY FID"));
    if (!q)
        return std::nullopt;
    q->bindAll(params);
    auto more = q->next();
    if (!more || !*more)
        return std::nullopt;
    NoteTypeRow row;
    // Columns are read by position, so these getters must keep the order of the SELECT list.
    row.id = int(q->getInt(0));
    row.printId = int(q->getInt(1));
    row.inUse = q->getInt(2) != 0;
    row.printTable = q->getInt(3) != 0;
    row.left = q->getDouble(4);
    row.top = q->getDouble(5);
    return row;
}

bool Exists(Db& db, const QString& sql, const Params& params) {
    // A query that fails counts as "does not exist", and its error stays pending for the caller to
    // clear.
    auto v = db.scalar(sql, params);
    return v && !v->isEmpty() && !v->isNull();
}

// The file of a layout registration; nullopt when there is no such row.
std::optional<QString> LayoutFileOf(Db& db, const QString& where, const Params& params) {
    auto v = db.scalar(QStringLiteral("SELECT coalesce(FFileName, '') FROM GLNoteFile WHERE ") + where, params);
    if (!v || v->isEmpty())
        return std::nullopt;
    return v->toText();
}

// File check and load of a layout, the messages the user gets when either
// fails.
bool LoadLayoutFile(note::NotePrinter& printer, const QString& file) {
    if (!FileExists(file.trimmed())) {
        ShowInfo(QString::fromUtf8("套打文件: ") + file + QString::fromUtf8(" 不存在，请重新设置！"));
        return false;
    }
    if (!printer.loadLayout(file.trimmed())) {
        ReportError(QString::fromUtf8("加载套打文件出错，请与您的软件销售商联系！"));
        return false;
    }
    // The offsets are taken from the globals at this moment; a later change of them does not reach
    // a printer that is already loaded.
    printer.setLeftOffset(NoteLeftOffset);
    printer.setTopOffset(NoteTopOffset);
    return true;
}

std::int64_t CountRows(Db& db, const QString& sql, std::int32_t key) {
    auto v = db.scalar(sql, {Value(key)});
    return v ? v->toInt() : 0;
}

}  // namespace

bool PrepareNotePrint(Db& db, const QString& typeCode, bool force) {
    std::optional<NoteTypeRow> row = FirstNoteType(db, QStringLiteral("FCode = ?"), {Value(typeCode)});
    // An unknown code falls back to the general types 00A and 00B, the one with the lower FID
    // first.
    if (!row)
        row = FirstNoteType(db, QStringLiteral("FCode IN ('00A', '00B')"), {});
    // With no row at all, the globals keep the values of the type prepared before.
    if (!row) {
        ClearCurrentError();
        return false;
    }
    // Set ahead of the in-use test, so the globals describe this type even when the answer is
    // false.
    NotePrintTable = row->printTable ? -1 : 0;
    NotePrintId = row->printId;
    NoteTypeId = row->id;
    NoteLeftOffset = float(row->left);
    NoteTopOffset = float(row->top);
    // Force skips only this switch; a registered layout is still required below.
    if (!force && !row->inUse)
        return false;
    const bool receiptOrPayment = row->id == kReceiptType || row->id == kPaymentType;
    // A receipt (type 24) whose print id is 7 therefore needs a GLNoteFile row with FID 7 and
    // FNoteType 2.
    const int layoutType = receiptOrPayment ? kVoucherLayoutsType : row->id;
    if (Exists(db, QStringLiteral("SELECT 1 FROM GLNoteFile WHERE FID = ? AND FNoteType = ?"),
               {Value(row->printId), Value(layoutType)}))
        return true;
    // Receipts and payments stop here; the other types may still fall back on a layout registered
    // for 00A or 00B.
    if (receiptOrPayment)
        return false;
    const bool any = Exists(db,
                            QStringLiteral("SELECT 1 FROM GLNoteFile WHERE FID IN (SELECT FNotePrintID FROM GLNoteType "
                                           "WHERE FCode IN ('00A', '00B'))"),
                            {});
    ClearCurrentError();
    return any;
}

void SetNoteTypeInUse(Db& db, const QString& typeCode, bool inUse) {
    // A failed update is dropped without a message, and the caller is not told.
    if (!db.exec(QStringLiteral("UPDATE GLNoteType SET FInUse = ? WHERE FCode = ?"), {Value(inUse), Value(typeCode)}))
        ClearCurrentError();
}

bool LoadNoteLayout(Db& db, note::NotePrinter& printer, int entries, int kind) {
    // Nothing to print: refused without a message, unlike the failures below.
    if (entries <= 0)
        return false;
    std::optional<QString> file;
    // Kind 0 takes the layout of 00A and kind 1 that of 00B. Other kinds, and these two when no
    // layout is found, use NotePrintId.
    if (kind == 0 || kind == 1) {
        file = LayoutFileOf(db, QStringLiteral("FID = (SELECT FNotePrintID FROM GLNoteType WHERE FCode = ?)"),
                            {Value(QString::fromLatin1(kind == 0 ? "00A" : "00B"))});
    }
    if (!file)
        file = LayoutFileOf(db, QStringLiteral("FID = ?"), {Value(NotePrintId)});
    if (!file) {
        ClearCurrentError();
        ShowInfo(kNoLayout);
        return false;
    }
    if (!LoadLayoutFile(printer, *file))
        return false;
    printer.setRecordCount(1);
    // The whole voucher is one record, so 1 is the only record number to address.
    printer.setEntryCount(1, entries);
    return true;
}

void BeginNotePrint(Db& db, note::NotePrinter& printer, bool, bool& cancel, int entries, int kind) {
    if (!LoadNoteLayout(db, printer, entries, kind)) {
        // Cancel is only ever raised here; on success it keeps the value the caller gave it.
        cancel = true;
        return;
    }
    SetNotePrintTable(printer, NotePrintTable != 0);
}

bool LoadNoteLayoutForList(Db& db, Db& scratch, note::NotePrinter& printer, std::int32_t key) {
    const std::optional<QString> file = LayoutFileOf(db, QStringLiteral("FID = ?"), {Value(NotePrintId)});
    if (!file) {
        ClearCurrentError();
        ShowInfo(kNoLayout);
        return false;
    }
    // Type 21 counts its rows in GLVchSum, every other type in TRCashBankJnlShow; key picks the
    // caller's rows by FUID. A failed count gives 0.
    const std::int64_t rows =
        NoteTypeId == 21 ? CountRows(scratch, QStringLiteral("SELECT count(*) FROM GLVchSum WHERE FUID = ?"), key)
                         : CountRows(scratch, QStringLiteral("SELECT count(*) FROM TRCashBankJnlShow WHERE FUID = ?"), key);
    // Clears an error of the count before the load, so that a load failure is not reported with
    // the details of the wrong error.
    ClearCurrentError();
    if (!LoadLayoutFile(printer, *file))
        return false;
    printer.setRecordCount(1);
    printer.setEntryCount(1, int(rows));
    return true;
}

// Each row of the page table becomes one record. The vector starts is written only on success and
// then holds, at index i, the first entry of record i + 1.
bool LoadNoteLayoutForLedger(Db& db, Db& scratch, note::NotePrinter& printer, std::int32_t key,
                             std::vector<std::int32_t>& starts) {
    auto q = db.prepare(QStringLiteral("SELECT coalesce(FFileName, ''), FNoteType FROM GLNoteFile WHERE FID = ?"));
    std::optional<QString> file;
    // Stays 0 when no layout row is read, though that case returns before the type is used.
    int layoutType = 0;
    if (q) {
        q->bind(1, Value(NotePrintId));
        auto more = q->next();
        if (more && *more) {
            file = q->getText(0);
            layoutType = int(q->getInt(1));
        }
    }
    if (!file) {
        ClearCurrentError();
        ShowInfo(kNoLayout);
        return false;
    }
    // Quantity-amount ledgers (type 7) page through their own table.
    const QString table = layoutType == 7 ? QStringLiteral("GLQtySLNav") : QStringLiteral("GLSLNav");
    std::vector<std::pair<int, int>> pages;
    auto rows = scratch.prepare(QStringLiteral("SELECT FStart, FLen FROM ") + table +
                                QStringLiteral(" WHERE FUID = ? ORDER BY FAcctID, FClsID, FObjID"));
    if (rows) {
        rows->bind(1, Value(key));
        if (!rows->forEach([&] { pages.emplace_back(int(rows->getInt(0)), int(rows->getInt(1))); }))
            pages.clear();
    }
    ClearCurrentError();
    // No pages means nothing to print, and the user gets no message.
    if (pages.empty())
        return false;
    if (!LoadLayoutFile(printer, *file))
        return false;
    printer.setRecordCount(int(pages.size()));
    starts.assign(pages.size(), 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        // Rows (0, 20) and (20, 5) give starts {0, 20}, with 20 entries for record 1 and 5 for
        // record 2.
        starts[i] = pages[i].first;
        printer.setEntryCount(int(i) + 1, pages[i].second);
    }
    return true;
}

void SetNotePrintTable(note::NotePrinter& printer, bool print) {
    // Select first, then set: the property goes to whatever is selected at that time.
    printer.selectObjects(QStringLiteral("Type"), note::ObjectType::Form);
    printer.setSelectedProperty(QStringLiteral("PrintVisible"), print);
}

void LoadNoteFileSetting(Db& db, note::NotePrinter& printer) {
    auto v = db.scalar(QStringLiteral("SELECT FPrintSetting FROM GLNoteFile WHERE FID = ?"), {Value(NotePrintId)});
    if (!v) {
        ClearCurrentError();
        return;
    }
    // Without a stored setting the printer keeps the one it has.
    if (!v->isEmpty() && !v->isNull())
        printer.setPrintSetting(v->toBlob());
}

int NoteActionCode(int printAction) {
    switch (printAction) {
    case 99: return note::NoteAction::PrintAsk;
    case PrintActionPrint: return note::NoteAction::Print;
    case PrintActionSetup: return note::NoteAction::Setup;
    case PrintActionPreview: return note::NoteAction::Preview;
    // Unlisted numbers pass through unchanged, so a caller may also hand in a NoteAction code.
    default: return printAction;
    }
}

bool RunNoteAction(Db& db, note::NotePrinter& printer, int printAction) {
    // The stored setting has to be in place before the action runs.
    LoadNoteFileSetting(db, printer);
    // A print the memory does not suffice for stops; the user is told why.
    if (!printer.onFailure)
        printer.onFailure = [](const QString& message) { ReportError(message); };
    // A handler the window has set itself is kept; the default one stays on the printer after this
    // call and captures nothing that could go out of scope.
    return printer.runAction(NoteActionCode(printAction));
}

void SendNoteSetupCommand(QWidget* dialog, const QString& command) {
    if (!dialog)
        return;
    QObject* cmd = dialog->findChild<QObject*>(QStringLiteral("CMD"));
    if (!cmd)
        return;
    // Emptied first so that sending the same command twice still changes the text each time; a
    // receiver that reacts to changes would otherwise ignore the repeat.
    cmd->setProperty("text", QString());
    cmd->setProperty("text", command);
}

// A failed lookup gives an empty name and clears its error, so the caller cannot tell it from an
// empty name in the table; AccountNameOf works the same way.
QString CurrencyNameOf(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT FcyName FROM GLCy WHERE FcyID = ?"), {Value(code)});
    if (!v) {
        ClearCurrentError();
        return QString();
    }
    return v->toText();
}

QString AccountNameOf(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"), {Value(code)});
    if (!v) {
        ClearCurrentError();
        return QString();
    }
    return v->toText();
}

}  // namespace qb::common
