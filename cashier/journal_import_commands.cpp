/*
 * Carries out the journal window's commands for taking rows in from vouchers or a DBF file,
 * writing them out to a DBF file, and switching the automatic import. Both imports run the same
 * course: check the right, get the filter or file, build a plan, show notices and ask questions,
 * then write the accepted rows while Esc can stop the run. The write calls report an error, a
 * negative number for a cancelled run, or the count written, and the window is refreshed only
 * after success. Two function-local statics hold the replaceable filter asker and the last filter
 * used in the session.
 */
#include "cashier/journal_import_commands.h"

#include "admin/rights.h"
#include "books/shell/book_settings.h"
#include "cashier/journal_files.h"
#include "cashier/journal_window.h"
#include "cashier/voucher_import.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "voucher/journal/dlgFindVch.h"

#include <algorithm>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>

namespace qb::cashier {

namespace {

// The literals hold Chinese text in UTF-8; the log ids and option names are plain ASCII and go
// through other conversions.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The static is built on the first call, so an asker can be set at any time. While it is empty,
// AskJournalImportFilter opens its dialog.
ImportFilterAsker& filterAsker() {
    static ImportFilterAsker asker;
    return asker;
}

// What the import's filter was left at, for the next import of the session.
// A cashier takes over the vouchers of the open periods whatever their
// state, so the first import starts at 全部 for posting and checking.
VoucherImportFilter& lastImportFilter() {
    static VoucherImportFilter last{voucher::PostFilter::All, voucher::CheckFilter::All, {}};
    return last;
}

}  // namespace

// Returns the asker it replaces, so the caller can put it back afterwards by passing it in again.
ImportFilterAsker SetImportFilterAsker(ImportFilterAsker asker) {
    ImportFilterAsker previous = filterAsker();
    filterAsker() = std::move(asker);
    return previous;
}

// An empty optional means the user cancelled. An installed asker answers alone: neither the dialog
// nor the remembered filter is touched.
std::optional<basedata::BoundSql> AskJournalImportFilter(Db& db, QWidget* parent) {
    if (filterAsker())
        return filterAsker()(db, parent);
    voucher::dlgFindVch dialog(db, parent);
    // The level changes only the title here; any other level keeps the title the dialog came with.
    switch (admin::GetUserRightLevel(common::CurrentSession.userName)) {
    case 0: dialog.setWindowTitle(u("凭证过滤 - 所有用户制作的凭证")); break;
    case 1: dialog.setWindowTitle(u("凭证过滤 - 本组用户制作的凭证")); break;
    case 2: dialog.setWindowTitle(u("凭证过滤 - 本用户制作的凭证")); break;
    default: break;
    }
    dialog.framePost->setVisible(true);
    dialog.frameCheck->setVisible(true);
    dialog.setTag(QString());
    // The dialog applies the user's query scheme when it is first shown; the
    // import's own choices go over it once the dialog is up.
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The timer fires once the event loop runs inside dialog.run(). With the dialog as its
        // context it is dropped if the dialog goes first, so the captured reference stays valid.
        const VoucherImportFilter& last = lastImportFilter();
        dialog.setPostOption(last.post);
        dialog.setCheckOption(last.check);
        dialog.setConditions(last.conditions);
    });
    if (!dialog.run())
        return std::nullopt;
    VoucherImportFilter f;
    f.post = dialog.postOption();
    f.check = dialog.checkOption();
    f.conditions = dialog.conditions();
    // Reached only after the dialog was accepted, so a cancelled one leaves the remembered filter
    // as it was.
    lastImportFilter() = f;
    return JournalImportCondition(f, voucher::QueryFieldList);
}

// Names the option that ImportJournalFromVouchers tests for the same kind; any kind but Bank gets
// the cash wording.
QString ImportSwitchedOffText(JournalKind kind) {
    const bool bank = kind == JournalKind::Bank;
    return u(bank ? "从凭证引入银行日记账尚未启用。" : "从凭证引入现金日记账尚未启用。") + QStringLiteral("\n") +
           u("请在“工具—账套选项—高级—出纳”中选中“") +
           u(bank ? "可以从凭证引入银行存款日记账" : "可以从凭证引入现金日记账") + u("”，然后再执行本命令。");
}

// The checks run from cheap to costly, and nothing goes into the journal before the last question
// is answered. Each way out after planning writes its own closing log entry.
void ImportJournalFromVouchers(JournalWindow& window) {
    Db& db = window.db();
    const bool bank = window.kind() == JournalKind::Bank;
    // The option is read when the command runs: ticked while the window is
    // open, it applies at once.
    if (!books::OptionValue(db, bank ? "TR_CanImpBankJnlFromVch" : "TR_CanImpCashJnlFromVch", false).toBool()) {
        common::ShowNotice(ImportSwitchedOffText(window.kind()));
        return;
    }
    // The same right guards the file import and the automatic import switch, so a change here
    // belongs in those two as well.
    if (!admin::HasAccess(4, 0, 2048, true))
        return;
    const QString logId = QString::fromLatin1(bank ? "F006032" : "F006020");
    // The cash import is logged before the filter dialog and the bank import after it, so a
    // cancelled filter leaves a log entry for cash and none for bank.
    if (!bank)
        db::WriteLog(db, logId, 1);
    const auto filter = AskJournalImportFilter(db, &window);
    if (!filter)
        return;
    if (bank)
        db::WriteLog(db, logId, 1);
    common::BeginWait();
    auto plan = PlanVoucherImport(db, window.kind(), window.currencyCode(), window.cashierStart(), *filter);
    common::EndWait();
    // A failed plan and one that selected nothing end alike for the user, with a plain notice. The
    // error is cleared so that a later message does not pick it up.
    if (!plan || plan->selected == 0) {
        ClearCurrentError();
        common::ShowInfo(u(kImportNothingToTakeText));
        db::WriteLog(db, logId, 2);
        return;
    }
    // The questions first; the answers decide what is written.  A closed
    // day takes no row: the entries dated on it are named and left out.
    const auto onClosedDays = std::count_if(plan->entries.begin(), plan->entries.end(), [](const VoucherImportEntry& e) {
        return e.action == VoucherImportEntry::Action::ClosedDate;
    });
    if (onClosedDays > 0)
        common::ShowInfo(ClosedDateNotice(int(onClosedDays), plan->closedDate));
    // A reconciled row keeps its amount: the entries that would change one
    // are counted and left out.
    const auto reconciled = std::count_if(plan->entries.begin(), plan->entries.end(), [](const VoucherImportEntry& e) {
        return e.action == VoucherImportEntry::Action::ReconciledRow;
    });
    if (reconciled > 0)
        common::ShowInfo(ReconciledRowsNotice(int(reconciled)));
    // Holds copies, because the plan is still needed whole for the wording and answers of moved
    // rows.
    std::vector<VoucherImportEntry> accepted;
    for (const VoucherImportEntry& e : plan->entries) {
        using A = VoucherImportEntry::Action;
        switch (e.action) {
        case A::Add:
        case A::Overwrite:
        case A::TakeMoved: accepted.push_back(e); break;
        case A::ClosedDate: break;
        case A::AskOverwrite:
            if (common::AskYesNo(e.question(), 0))
                accepted.push_back(e);
            break;
        case A::AskMoved:
            // Asked whatever the overwrite option says: the row is the
            // program's guess.  Enter takes it over, which adds nothing.
            if (auto answered = plan->movedAnswer(e, common::AskYesNo(plan->movedQuestion(e), 1)))
                accepted.push_back(*answered);
            break;
        // Left out of the write; the reconciled ones were counted in the notice above.
        case A::ClosedRow:
        case A::ReconciledRow: break;
        }
    }
    // An Esc pressed during the questions would otherwise cancel the write at its first step.
    common::Ui().resetEscape();
    // The upper end is at least 1, so the progress bar has a usable range even when every entry
    // was declined.
    common::BeginProgress(u("从凭证引入日记账(按ESC取消)..."), 0, std::max<int>(1, int(accepted.size())));
    // Called as rows are done; returning false asks the writer to stop, which comes back as the
    // negative result tested below.
    auto written = WriteVoucherImport(db, window.kind(), accepted, [](int done, int) {
        common::SetProgress(done);
        return !common::EscapePressed();
    });
    common::EndProgress();
    if (!written) {
        common::ShowCurrentError();
        db::WriteLog(db, logId, 4);
        return;
    }
    // The user stopped the run, so there is neither a message nor a refresh, just the log entry.
    if (*written < 0) {
        db::WriteLog(db, logId, 2);
        return;
    }
    common::ShowMessageBox(VoucherImportDoneText(*written), common::MsgStyle::Information, u("信息提示"));
    window.refreshJournal();
    db::WriteLog(db, logId, 3);
}

// Returns the state the caller should show: the new one, or `current` unchanged when the right is
// missing. The new value is the opposite of what the caller passes in, not of the stored option.
bool ToggleAutoImport(JournalWindow& window, bool current) {
    (void)window;
    if (!admin::HasAccess(4, 0, 2048, true))
        return current;
    const bool next = !current;
    db::SetOption(QStringLiteral("TR_AutoImpJnlRecOnEdit"), next);
    return next;
}

void ExportJournalToFile(JournalWindow& window) {
    Db& db = window.db();
    const bool bank = window.kind() == JournalKind::Bank;
    const QString logId = QString::fromLatin1(bank ? "F006031" : "F006019");
    db::WriteLog(db, logId, 1);
    QString path;
    // Ends in two ways: the dialog is left without a choice, or a name is chosen that no file
    // bears yet.
    for (;;) {
        common::FileDialogRequest request;
        request.title = u(bank ? "引出银行日记账" : "引出现金日记账");
        request.filter = u(bank ? "银行日记账文件(*.DBF)|*.DBF" : "现金日记账文件(*.DBF)|*.DBF");
        request.defaultExt = QStringLiteral("DBF");
        request.save = true;
        // The dialog's own overwrite question is switched off, since the loop below refuses an
        // existing file and a yes there would mean nothing.
        request.confirmOverwrite = false;
        const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
        if (answer.status != common::FileDialogAnswer::Status::Chosen) {
            db::WriteLog(db, logId, 2);
            return;
        }
        path = answer.fileName;
        if (!QFileInfo::exists(path))
            break;
        // An existing file is never replaced: another name.
        common::Ui().beep();
        common::ShowMessageBox(u("引出文件") + path + u("已经存在，请更换文件名。"), common::MsgStyle::Exclamation,
                               u("信息提示"));
    }
    common::BeginWait();
    common::SetStatusText(u("正在创建输出数据库..."));
    // Takes the rows the window shows, so what the user sees decides what lands in the file.
    auto done = ExportJournalFile(db, window.kind(), path, window.shownRows());
    common::EndWait();
    common::SetStatusText(QString());
    // The wait state and status text are already reset here, for failure and success alike. The
    // user gets one fixed text, so the detailed error is cleared.
    if (!done) {
        ClearCurrentError();
        common::ShowMessageBox(u(kJournalFileExportFailedText), common::MsgStyle::Exclamation, u("信息提示"));
        db::WriteLog(db, logId, 4);
        return;
    }
    common::ShowMessageBox(JournalExportDoneText(window.kind(), *done), common::MsgStyle::Information, u("信息提示"));
    db::WriteLog(db, logId, 3);
}

// Each failure first shows its own reason and then ends through `nothing`. A file dialog left
// without a choice is not logged, as the first log entry comes after it.
void ImportJournalFromFile(JournalWindow& window) {
    if (!admin::HasAccess(4, 0, 2048, true))
        return;
    Db& db = window.db();
    const JournalKind kind = window.kind();
    const bool bank = kind == JournalKind::Bank;
    const QString logId = QString::fromLatin1(bank ? "F006030" : "F006018");
    QString path;
    if (!common::AskOpenFileName(path, u(bank ? "引入银行日记账" : "引入现金日记账"),
                                 u(bank ? "银行日记账文件(*.DBF)|*.DBF" : "现金日记账文件(*.DBF)|*.DBF"),
                                 QStringLiteral("DBF")))
        return;
    db::WriteLog(db, logId, 1);
    // Common ending of the runs that took no row: reports a count of 0 and writes the closing log
    // entry. A cancelled run does not come through here.
    const auto nothing = [&] {
        common::ShowInfo(JournalImportDoneText(kind, 0));
        db::WriteLog(db, logId, 4);
    };
    common::BeginWait();
    common::SetStatusText(u("正在打开文件数据..."));
    auto records = ReadJournalFile(kind, path);
    common::SetStatusText(QString());
    common::EndWait();
    if (!records) {
        // The reason shown next comes from the Result, which keeps its own error after the current
        // one is cleared.
        ClearCurrentError();
        common::ShowInfo(JournalFileReadFailureText(records.error()));
        return nothing();
    }
    if (records->empty()) {
        common::ShowInfo(u("指定的数据库文件没有日记账记录！"));
        return nothing();
    }
    // The records move into the plan, so `records` must not be read after this.
    auto plan = PlanJournalFileImport(db, kind, std::move(*records));
    if (!plan) {
        // A record the journal cannot take refuses the file as a bad value does.
        if (plan.error().code == Error::DataError) {
            ClearCurrentError();
            common::ShowInfo(JournalFileReadFailureText(plan.error()));
        } else {
            common::ShowCurrentError();
        }
        return nothing();
    }
    if (!plan->closedDateNotice.isEmpty())
        common::ShowInfo(plan->closedDateNotice);
    if (!plan->unknownAccountNotice.isEmpty())
        common::ShowInfo(plan->unknownAccountNotice);
    if (!plan->reconciledNotice.isEmpty())
        common::ShowInfo(plan->reconciledNotice);
    // Every question first; nothing is written before the answers are in.
    std::vector<JournalFileRecord> adds, overwrites;
    // The first answer is followed by one question whether to keep asking. With three rows to ask
    // about, No and then No leaves all three unchanged; Yes and then No overwrites all three
    // without another question. If asking goes on, each row gets its own answer and the second
    // question is not repeated.
    bool keepAsking = true, lastAnswer = true, askedOnce = false;
    // Not const, because accepted records are moved out of the plan. Rows with any other action
    // are skipped.
    for (JournalFilePlanRow& p : plan->rows) {
        if (p.action == JournalFileAction::Add) {
            adds.push_back(std::move(p.record));
        } else if (p.action == JournalFileAction::Ask) {
            if (keepAsking) {
                lastAnswer = common::AskYesNo(p.question, 1);
                if (!askedOnce) {
                    askedOnce = true;
                    keepAsking = common::AskYesNo(u(kKeepAskingText), 1);
                }
            }
            if (lastAnswer)
                overwrites.push_back(std::move(p.record));
        }
    }
    common::Ui().resetEscape();
    // Both lists are written in one run, so the range covers their sum.
    common::BeginProgress(u("正在引入日记账记录(按ESC取消)..."), 0, std::max<int>(1, int(adds.size() + overwrites.size())));
    auto written = WriteJournalFileImport(db, kind, adds, overwrites, [](int done, int) {
        common::SetProgress(done);
        return !common::EscapePressed();
    });
    common::EndProgress();
    if (!written) {
        common::ShowCurrentError();
        return nothing();
    }
    if (*written < 0) {
        db::WriteLog(db, logId, 2);
        return;
    }
    // A finished write that changed no row is reported like a file with nothing to take, and the
    // window is not refreshed.
    if (*written == 0)
        return nothing();
    common::ShowMessageBox(JournalImportDoneText(kind, *written), common::MsgStyle::Information, u("信息提示"));
    window.refreshJournal();
    db::WriteLog(db, logId, 3);
}

}  // namespace qb::cashier
