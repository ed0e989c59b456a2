/*
 * Runs the journal's list-wide commands: finding vouchers by condition, moving whole vouchers
 * through the clipboard, printing and exporting the grid, and choosing voucher print fonts.
 * updateStates() writes visibility and enabling onto the command bar, and run() reads them back
 * through enabled() before it dispatches a bar tool. find() stores the conditions that findNext()
 * searches with, starting after the current voucher. cut() and copy() share copyVoucher(), while
 * paste() decodes the clipboard, asks for a date and group, has the voucher written and rebuilds
 * the journal.
 */
#include "voucher/journal/journal_tools.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/child_commands.h"
#include "common/number_helpers.h"
#include "platform/current_error.h"
#include "platform/money.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/dlgVchPaste.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/journal_find.h"
#include "voucher/journal/voucher_clipboard.h"
#include "voucher/voucher_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

// Only the mask varies here: 256 gates printing and export, 16 cutting, 4 copying and pasting.
bool Right(int mask) { return admin::HasAccess(0, 1, mask, false); }

void Log(Db& db, const char* id, int state) { db::WriteLog(db, QString::fromLatin1(id), state); }

// The tools this class runs; the journal declares them on its bands.
const char* const kToolNames[] = {
    "Print", "PrintPre", "PrintSetup", "ExportJnl", "ImportVch", "Cut", "Copy", "Paste", "Find", "FindNext",
    "VchTitFont", "VoucherTFont", "VchCurFont", "VoucherFont",
};

// The voucher print fonts: tool, INI key prefix, log id.
struct FontDecl {
    const char* tool;
    const char* prefix;
    const char* logId;
};
const FontDecl kFonts[] = {
    {"VchTitFont", "标题", "F001027"},
    {"VoucherTFont", "表头", "F001028"},
    {"VchCurFont", "金额", "F001029"},
    {"VoucherFont", "", "F001030"},
};

// The amount pattern without decimals. A column whose format equals this or common::kAmountFormat
// is exported as a number; the comparison is exact, so a format that differs in one character is
// exported as text.
constexpr char kWholeFormat[] = "###,###,###,###,###";

// Maps an export column, counted from 1, to its grid column: 1 stays 1, 2 becomes 5 and 27 becomes
// 30, so grid columns 2 to 4 are left out.
int ExportGridColumn(int i) { return i == 1 ? 1 : i + 3; }

// The font dialog: the chooser the ledger fonts use when one is installed
// (tests), else Qt's.
bool AskFont(QFont& font) {
    // InstallFontChooser() hands back the chooser it replaces, so an empty one is swapped in to
    // read the current one and the next line puts it back. Without that second call the chooser
    // would be gone after its first use.
    const common::FontChooser chooser = common::InstallFontChooser({});
    common::InstallFontChooser(chooser);
    if (chooser)
        return chooser(font);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow(), QString(),
                                              QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
    // The caller's font changes only when the dialog is accepted, so it survives a cancel.
    if (ok)
        font = chosen;
    return ok;
}

}  // namespace

LedgerGrid* AddJournalGrid(QWidget* window, QVBoxLayout& layout, QHBoxLayout* top) {
    top->setContentsMargins(6, 2, 10, 2);
    layout.addLayout(top);
    auto* grid = new LedgerGrid(window);
    grid->setObjectName(QStringLiteral("ldg"));
    layout.addWidget(grid, 1);
    return grid;
}

QString FrameCommandTool(const QString& command) {
    if (command == QLatin1String(common::ChildCommand::Print))
        return QStringLiteral("ButtonPrint");
    if (command == QLatin1String(common::ChildCommand::PrintPreview))
        return QStringLiteral("ButtonPrintPre");
    return command;
}

JournalTools::JournalTools(frmJournal& journal, Db& db) : m_journal(journal), m_db(db) {}

JournalTools::~JournalTools() = default;

bool JournalTools::handles(const QString& tool) const {
    // The frame's two buttons are tested apart from kToolNames because run() holds them to a
    // different rule than the bar's tools.
    if (tool == QLatin1String("ButtonPrint") || tool == QLatin1String("ButtonPrintPre"))
        return true;
    for (const char* name : kToolNames)
        if (tool == QLatin1String(name))
            return true;
    return false;
}

// The first band that holds the tool decides, and a tool found in no band counts as disabled.
// updateStates() sets a tool alike in each band that has it, so the order of the bands should not
// matter.
bool JournalTools::enabled(const QString& tool) const {
    CommandBar* bar = m_journal.bar();
    for (const QString& band : bar->bandNames())
        if (bar->tool(band, tool))
            return bar->isVisible(band, tool) && bar->isEnabled(band, tool);
    return false;
}

void JournalTools::updateStates(CommandBar& bar) {
    const bool empty = m_journal.listEmpty();
    // Cutting and importing need a journal whose tag is VchEntry; copying and pasting do not.
    const bool entry = m_journal.tag() == QLatin1String("VchEntry");
    const bool print = Right(256) && !empty;
    const bool r4 = Right(4);
    // PrintVch gets its state here with the print tools although handles() does not list it. Paste
    // is the one clipboard tool that stays enabled on an empty list, since it needs no current
    // voucher.
    const struct {
        const char* name;
        bool enabled;
    } states[] = {
        {"Print", print},
        {"PrintPre", print},
        {"PrintSetup", print},
        {"ExportJnl", print},
        {"PrintVch", print},
        {"Find", !empty},
        {"FindNext", !empty},
        {"Cut", entry && Right(16) && !empty},
        {"Copy", r4 && !empty},
        {"Paste", r4},
        {"VchTitFont", true},
        {"VoucherTFont", true},
        {"VchCurFont", true},
        {"VoucherFont", true},
        {"ImportVch", entry},
    };
    for (const auto& s : states) {
        const QString name = QString::fromLatin1(s.name);
        for (const QString& band : bar.bandNames())
            if (bar.tool(band, name)) {
                // The import from another set shows once it is installed.
                bar.setVisible(band, name, name != QLatin1String("ImportVch") || HasVoucherImportHook());
                bar.setEnabled(band, name, s.enabled);
            }
    }
}

// The frame's buttons skip enabled() and need the print right alone, so they work on an empty
// list; any other tool must be visible and enabled on the bar. The result tells whether the tool
// was dispatched, not how it ended: a cancelled find still gives true. Names that match no branch
// fall through to chooseVoucherFont(), which ignores those it does not know.
bool JournalTools::run(const QString& tool) {
    if (tool == QLatin1String("ButtonPrint") || tool == QLatin1String("ButtonPrintPre")) {
        if (!Right(256))
            return false;
        print(tool == QLatin1String("ButtonPrint") ? PrintAction::ButtonPrint : PrintAction::Preview, false);
        return true;
    }
    if (!enabled(tool))
        return false;
    if (tool == QLatin1String("Print"))
        print(PrintAction::MenuPrint, true);
    else if (tool == QLatin1String("PrintPre"))
        print(PrintAction::Preview, true);
    else if (tool == QLatin1String("PrintSetup"))
        common::SaveFormPrintSettings(m_journal.printKey());
    else if (tool == QLatin1String("ExportJnl")) {
        Log(m_db, "F001023", db::LogState::Started);
        const int result = common::ExportLedger(m_journal);
        // Only a negative result is logged as a failure; zero counts as success.
        Log(m_db, "F001023", result < 0 ? db::LogState::Failed : db::LogState::Succeeded);
    } else if (tool == QLatin1String("Find"))
        find();
    else if (tool == QLatin1String("FindNext"))
        findNext();
    else if (tool == QLatin1String("Cut"))
        cut();
    else if (tool == QLatin1String("Copy"))
        copy();
    else if (tool == QLatin1String("Paste"))
        paste();
    else if (tool == QLatin1String("ImportVch")) {
        // Only a system administrator imports; the refusal is a notice, not a warning.
        if (!common::CurrentSession.isAdministrator())
            common::ShowMessageBox(QStringLiteral("您不是系统管理员，不能引入凭证。"), common::MsgStyle::Information,
                                   QStringLiteral("信息提示"));
        else
            RunVoucherImportHook();
    }
    else
        chooseVoucherFont(tool);
    return true;
}

// testEmpty is false for the frame's buttons and true for the bar's print tools. The footer is
// applied before setPrintAction() hands the action to the grid, so that the printout can carry it.
void JournalTools::print(int action, bool testEmpty) {
    common::LoadFormPrintSettings(m_journal.printKey());
    if (testEmpty && m_journal.listEmpty())
        return;
    Log(m_db, "F001006", db::LogState::Started);
    common::ApplyPrintFooter(m_journal.grid());
    m_journal.grid().setPrintAction(action);
    Log(m_db, "F001006", db::LogState::Succeeded);
}

// Each column's type is chosen from the grid's format text. loadExportRow() repeats the same test
// to decide between a number and text, so the two have to be changed together or the declared type
// and the cells would disagree.
void JournalTools::describeExport(common::ExpData& exp) {
    LedgerGrid& grid = m_journal.grid();
    exp.SetColumnCount(kJournalExportColumns);
    for (int i = 1; i <= kJournalExportColumns; ++i) {
        const int k = ExportGridColumn(i);
        exp.SetColumnCaption(i, common::GetColumnCaption(grid, k));
        exp.SetColumnWidth(i, 80);
        const QString format = grid.colFormat(i + 3);
        const bool amount = format == QLatin1String(common::kAmountFormat) || format == QLatin1String(kWholeFormat);
        exp.SetColumnType(i, amount ? common::ExportType::Currency : common::ExportType::Text);
    }
    // Header rows are not exported, and qMax keeps the count at 0 if the grid has fewer rows than
    // its fixed ones.
    exp.SetRowCount(qMax(0, grid.rows() - grid.fixedRows()));
}

void JournalTools::loadExportRow(std::int32_t nRow, common::ColData& colData) {
    LedgerGrid& grid = m_journal.grid();
    const int row = nRow + grid.fixedRows();
    const QString text = m_journal.rowText(row);
    // The last character of the row text is a closing separator. It is dropped before the split,
    // or an extra empty cell would appear at the end; an empty text gives no cells at all.
    const QStringList cells = text.isEmpty() ? QStringList() : text.left(text.size() - 1).split(QChar::Null);
    for (int i = 1; i <= colData.count(); ++i) {
        const int k = ExportGridColumn(i);
        // Grid columns count from 1 and the list from 0, so export column 2 reads grid column 5
        // from cells[4]. value() gives an empty string past the end, so a short row yields blanks.
        const QString cell = cells.value(k - 1);
        const QString format = grid.colFormat(i + 3);
        const bool amount = format == QLatin1String(common::kAmountFormat) || format == QLatin1String(kWholeFormat);
        // An amount cell that does not parse is passed on as its text rather than as zero.
        const std::optional<Money> money = amount ? Money::parse(cell) : std::nullopt;
        if (money)
            colData.setValue(i, *money);
        else
            colData.setValue(i, cell);
    }
}

// The condition rows refer to the field list, so both are replaced together; rows paired with
// another list could name the wrong fields.
void JournalTools::setFindConditions(const ConditionRows& rows, const std::vector<QueryField>& fields) {
    m_findConditions = rows;
    m_findFields = fields;
}

// Creates the dialog on first use and keeps it for later finds. Each call refills it from
// m_findConditions, so edits made before a cancel are not carried over. An accepted dialog goes
// straight on to findNext(), which logs its own outcome; success logged here means the dialog was
// accepted, not that a voucher matched.
void JournalTools::find() {
    Log(m_db, "F001007", db::LogState::Started);
    common::BeginWait();
    if (!m_findDialog) {
        m_findDialog = new dlgFindVch(m_db, &m_journal);
        m_findFields = QueryFieldList;
    }
    // The search takes conditions only, so the dialog's posting and checking choices are hidden.
    m_findDialog->framePost->hide();
    m_findDialog->frameCheck->hide();
    m_findDialog->setConditions(m_findConditions);
    switch (admin::GetUserRightLevel(common::CurrentSession.userName)) {
    case 0: m_findDialog->setWindowTitle(QStringLiteral("凭证查找 - 所有用户制作的凭证")); break;
    case 1: m_findDialog->setWindowTitle(QStringLiteral("凭证查找 - 本组用户制作的凭证")); break;
    case 2: m_findDialog->setWindowTitle(QStringLiteral("凭证查找 - 本用户制作的凭证")); break;
    default: break;
    }
    common::EndWait();
    if (!m_findDialog->run()) {
        Log(m_db, "F001007", db::LogState::Cancelled);
        return;
    }
    m_findConditions = m_findDialog->conditions();
    findNext();
    Log(m_db, "F001007", db::LogState::Succeeded);
}

// Searches in up to two passes: from the voucher after the current one, then, if the user agrees,
// from the top of the list. The second pass starts at row 0, so it can come back to the current
// voucher when that is the only match.
void JournalTools::findNext() {
    Log(m_db, "F001008", db::LogState::Started);
    if (m_journal.listEmpty())
        return;
    const std::vector<JournalRow>& rows = m_journal.rowEntryIds();
    // Two rows sit above the list, so grid row 2 is rows[0] and grid row 7 is rows[5]. A cursor in
    // the header gives a negative index and ends the search. The same 2 is added back when the
    // match is selected.
    const int current = m_journal.grid().currentRow() - 2;
    if (current < 0 || current >= int(rows.size())) {
        Log(m_db, "F001008", db::LogState::Failed);
        return;
    }
    common::BeginWait();
    std::optional<int> found = FindMatchingRow(m_db, rows, NextVoucherStart(rows, current), m_findConditions,
                                               m_findFields);
    common::EndWait();
    if (!found) {
        if (!common::AskYesNo(QString::fromUtf8(kFindWrapQuestion), 1)) {
            Log(m_db, "F001008", db::LogState::Cancelled);
            return;
        }
        // Once round the whole list; a second miss ends the search, and
        // the user is told so rather than left wondering.
        common::BeginWait();
        found = FindMatchingRow(m_db, rows, 0, m_findConditions, m_findFields);
        common::EndWait();
        if (!found) {
            common::ShowInfo(QString::fromUtf8(kFindNothingText));
            Log(m_db, "F001008", db::LogState::Cancelled);
            return;
        }
    }
    m_journal.grid().setCurrentRow(*found + 2);
    Log(m_db, "F001008", db::LogState::Succeeded);
}

// Returns true only after the voucher was handed to the clipboard, which cut() relies on before it
// deletes. A refusal is explained to the user here, so callers only log the failure.
bool JournalTools::copyVoucher() {
    const auto v = m_journal.currentVoucher();
    if (!v)
        return false;
    const ClipCopy copied = ReadVoucherForClipboard(m_db, v->period, v->group, v->number);
    if (!copied.refusal.isEmpty()) {
        common::ShowInfo(common::WrapText(copied.refusal, 34));
        return false;
    }
    if (!copied.voucher)
        return false;
    auto* data = new QMimeData;
    data->setData(VoucherClipboardFormat(), EncodeClipVoucher(*copied.voucher));
    // The clipboard takes ownership of data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    return true;
}

void JournalTools::copy() {
    if (m_journal.listEmpty())
        return;
    Log(m_db, "F001032", db::LogState::Started);
    Log(m_db, "F001032", copyVoucher() ? db::LogState::Succeeded : db::LogState::Failed);
}

void JournalTools::cut() {
    if (m_journal.listEmpty())
        return;
    Log(m_db, "F001031", db::LogState::Started);
    // The copy comes first and a failed one ends the cut, so Delete is not run for a voucher that
    // could not be copied.
    if (!copyVoucher()) {
        Log(m_db, "F001031", db::LogState::Failed);
        return;
    }
    Log(m_db, "F001031", db::LogState::Succeeded);
    m_journal.runCommand(QStringLiteral("Delete"));
}

// Three checks come before PasteClipVoucher() is called: the clipboard holds the voucher format,
// its bytes decode, and the dialog was closed with OK. The journal is rebuilt only after a
// successful paste.
void JournalTools::paste() {
    Log(m_db, "F001033", db::LogState::Started);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(VoucherClipboardFormat())) {
        Log(m_db, "F001033", db::LogState::Failed);
        common::Ui().beep();
        return;
    }
    const auto clip = DecodeClipVoucher(data->data(VoucherClipboardFormat()));
    if (!clip) {
        common::ShowInfo(QString::fromUtf8(kBadClipboardText));
        Log(m_db, "F001033", db::LogState::Failed);
        return;
    }
    // Preference 40 tells whether groups are in use. Without them the dialog's group is ignored
    // and kNoGroup is passed on.
    const bool groups = db::GetPrefOfDatabase(m_db, 40).toBool();
    PasteRequest request;
    {
        dlgVchPaste dialog(m_db, &m_journal);
        if (groups)
            dialog.lstVchGroup->setCurrentText(clip->group);
        dialog.exec();
        // The dialog's tag decides, not the result of exec(), so closing it in a way that does not
        // set OK counts as giving up.
        if (dialog.tag() != QLatin1String("OK")) {
            Log(m_db, "F001033", db::LogState::Failed);
            return;
        }
        request.date = dialog.date();
        request.group = groups ? dialog.group() : kNoGroup;
    }
    // Builds the text for an entry error. Group and date are captured as copies, so this must come
    // after the dialog has filled the request. The class name is queried only when the callback
    // runs for an entry that has a class.
    request.entryText = [this, group = request.group, date = request.date](int code, const VoucherEntry& e) {
        EntryErrorContext context;
        context.group = group;
        context.date = date;
        if (!e.FClsID.isMissing())
            if (auto name = m_db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"), {e.FClsID}))
                context.className = name->toText();
        return EntryErrorText(code, e, context);
    };
    common::BeginWait();
    const auto pasted = PasteClipVoucher(m_db, *clip, request);
    common::EndWait();
    if (!pasted) {
        // A write that failed is an error report: its technical detail shows
        // only as the detail switch says.  Refusals of the voucher's content
        // are said as they are.
        const QString bad = QString::fromUtf8(kBadClipboardText);
        const QString text = pasted.error().text;
        // A text that starts with kBadClipboardText carries its technical detail behind that
        // sentence. The detail is moved into the current error and the bare sentence is reported,
        // so the two stay apart.
        if (text.startsWith(bad)) {
            SetCurrentError(pasted.error().code, text.mid(bad.size()).trimmed());
            common::ReportError(bad);
        } else if (!text.isEmpty()) {
            common::ShowInfo(text);
        }
        Log(m_db, "F001033", db::LogState::Failed);
        return;
    }
    Log(m_db, "F001033", db::LogState::Succeeded);
    m_journal.BuildVoucherJournal();
}

// Reads, offers and stores the font of the matching kFonts entry. A tool that is not in the table
// does nothing, not even a log entry.
void JournalTools::chooseVoucherFont(const QString& tool) {
    for (const FontDecl& f : kFonts) {
        if (tool != QLatin1String(f.tool))
            continue;
        Log(m_db, f.logId, db::LogState::Started);
        const QFont grid = m_journal.grid().bodyFont();
        const QString prefix = QString::fromUtf8(f.prefix);
        const db::IniFont stored = db::ReadVoucherFont(prefix, db::IniFont{grid.family(), grid.pointSizeF()}, false);
        QFont font(stored.name);
        // Qt needs a point size above zero, so a stored 0 is opened as 1, and a stored 90 as 72.
        // The write below caps at 72 again, because the dialog can return a larger size.
        font.setPointSizeF(qBound(1.0, stored.size, 72.0));
        font.setBold(stored.bold);
        font.setItalic(stored.italic);
        if (!AskFont(font)) {
            Log(m_db, f.logId, db::LogState::Failed);
            return;
        }
        db::WriteVoucherFont(prefix, db::IniFont{font.family(), qMin(font.pointSizeF(), 72.0), font.bold(),
                                                 font.italic()});
        Log(m_db, f.logId, db::LogState::Succeeded);
        return;
    }
}

}  // namespace qb::voucher
