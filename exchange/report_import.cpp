#include "exchange/report_import.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/description_import.h"
#include "exchange/source_set.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/text/gbk_text.h"
#include "reports/report_storage.h"
#include "reports/report_upgrade.h"

#include <vector>

namespace qb::exchange {

namespace {

// GLRptCells.FCellName, in GBK bytes.
constexpr int kCellNameBytes = 40;

struct SourceReport {
    qint64 id = 0;
    QString name;
    QByteArray image;
    QByteArray printer;
};

Result<void> plain(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

Result<void> copyRows(Db& source, Db& target, const SourceReport& report, qint64 newId) {
    // Named cells: the columns both sets know.
    if (source.tableExists(QStringLiteral("GLRptCells"))) {
        QStringList cols = {QStringLiteral("FRow"), QStringLiteral("FCol")};
        for (const char* c : {"FCellName", "FCellYear", "FCellPeriod", "FIsAccuAmt", "FRealPeriod"})
            if (source.columnExists("GLRptCells", QLatin1String(c)) && target.columnExists("GLRptCells", QLatin1String(c)))
                cols << QLatin1String(c);
        auto q = source.prepare(QStringLiteral("SELECT %1 FROM GLRptCells WHERE FRptID = ?").arg(cols.join(u',')));
        if (!q)
            return q.error();
        q->bind(1, report.id);
        QString marks = QStringLiteral("?");
        for (int i = 0; i < cols.size(); ++i)
            marks += QStringLiteral(", ?");
        auto ins = target.prepare(
            QStringLiteral("INSERT INTO GLRptCells (FRptID, %1) VALUES (%2)").arg(cols.join(u','), marks));
        if (!ins)
            return ins.error();
        Result<void> inner;
        const int nameCol = int(cols.indexOf(QStringLiteral("FCellName")));
        auto walked = q->forEach([&] {
            if (!inner)
                return;
            Params values = {newId};
            for (int i = 0; i < cols.size(); ++i)
                values.push_back(q->value(i));
            // A named cell's name is what its figure is fetched by: one
            // longer than the column holds is no name of this program.
            if (nameCol >= 0 && ByteLen(q->getText(nameCol)) > kCellNameBytes) {
                inner = Error::data(QStringLiteral("报表“%1”的单元名称过长。").arg(report.name));
                return;
            }
            ins->reset();
            ins->bindAll(values);
            inner = plain(ins->exec());
        });
        if (!walked)
            return walked.error();
        if (!inner)
            return inner;
    }
    if (source.tableExists(QStringLiteral("GLRptCellData"))) {
        auto q = source.prepare(QStringLiteral("SELECT FRow, FCol, FCellText FROM GLRptCellData WHERE FRptID = ?"));
        if (!q)
            return q.error();
        q->bind(1, report.id);
        auto ins = target.prepare(
            QStringLiteral("INSERT OR REPLACE INTO GLRptCellData (FRptID, FRow, FCol, FCellText) VALUES (?, ?, ?, ?)"));
        if (!ins)
            return ins.error();
        Result<void> inner;
        auto walked = q->forEach([&] {
            if (!inner)
                return;
            ins->reset();
            // The shown text, as long as a save keeps it.
            ins->bindAll({newId, q->value(0), q->value(1), q->getText(2).left(255)});
            inner = plain(ins->exec());
        });
        if (!walked)
            return walked.error();
        if (!inner)
            return inner;
    }
    QStringList cols = {QStringLiteral("FRptID"), QStringLiteral("FbinUser"), QStringLiteral("FRight")};
    Params values = {newId, common::CurrentSession.FbinPID, 15};
    if (target.columnExists("GLRptRight", "FUser")) {
        cols << QStringLiteral("FUser");
        values.push_back(common::CurrentSession.userName);
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    return plain(target.exec(
        QStringLiteral("INSERT OR REPLACE INTO GLRptRight (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')),
        values));
}

// A name the open set does not use yet: the source's own, else with
// "_001" (a name of 27 characters or more cut to 26 first; one that ends
// in "_" and three characters, or in three digits, counts those on), the
// last three characters counting up while the name is taken.  A name is
// never longer than a report name may be (kReportNameBytes): a source name
// beyond it is cut to 26 characters first, and the part before "_001" is
// cut to leave room for it.
Result<QString> FreeReportName(Db& target, const QString& sourceName) {
    const int room = reports::kReportNameBytes;
    QString name = sourceName;
    if (ByteLen(name) > room)
        name = LeftBytes(name.left(26), room - 4);
    auto taken = [&](const QString& n) -> Result<bool> {
        auto c = target.scalar(QStringLiteral("SELECT count(*) FROM GLRpt WHERE FRptName = ?"), {n});
        if (!c)
            return c.error();
        return c->toInt() > 0;
    };
    auto first = taken(name);
    if (!first)
        return first.error();
    if (!*first)
        return name;
    QString n = name;
    auto lastThreeNumeric = [](const QString& t) {
        if (t.size() < 3)
            return false;
        bool ok = false;
        t.right(3).toInt(&ok);
        return ok;
    };
    if (n.size() >= 27)
        n = LeftBytes(n.left(26), room - 4) + QStringLiteral("_001");
    else if (!(n.size() >= 4 && n.at(n.size() - 4) == QLatin1Char('_')) && !lastThreeNumeric(n))
        n = LeftBytes(n, room - 4) + QStringLiteral("_001");
    for (int guard = 0; guard < 1000; ++guard) {
        auto t = taken(n);
        if (!t)
            return t.error();
        if (!*t)
            return n;
        const QString tail = n.right(3);
        int digits = 0;
        while (digits < tail.size() && tail.at(digits).isDigit())
            ++digits;
        const int value = digits ? tail.left(digits).toInt() : 0;
        n = n.left(n.size() - 3) + QStringLiteral("%1").arg(value + 1, 3, 10, QLatin1Char('0'));
    }
    return Error::data(QStringLiteral("没有可用的报表名称：") + name);
}

QString wrapped(const QString& text) { return common::WrapText(text, 34); }

// Reports of the older row-and-column layout: each is built again as a
// sheet from its rows, columns, texts and cells and saved as a new report
// of the open set (the saving user holds every right on it).  Runs inside
// the caller's transaction; `current` names the report being written.
Result<int> CopyOldFormatReports(Db& source, Db& target, QString& current) {
    struct Old {
        std::int32_t id;
        QString name;
    };
    std::vector<Old> list;
    auto q = source.prepare(QStringLiteral("SELECT FRptID, FRptName FROM GLRpt ORDER BY FRptName, FRptID"));
    if (!q)
        return q.error();
    if (auto walked = q->forEach([&] { list.push_back({std::int32_t(q->getInt(0)), q->getText(1)}); }); !walked)
        return walked.error();
    const int period = int(target.scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    int copied = 0;
    for (const Old& report : list) {
        if (report.name.trimmed().isEmpty())
            continue;
        auto name = FreeReportName(target, report.name);
        if (!name)
            return name.error();
        current = *name;
        common::SetStatusText(QStringLiteral("正在引入: ") + *name);
        spreadsheet::Sheet sheet;
        if (auto r = reports::FillOldFormatSheet(source, report.id, sheet); !r)
            return r.error();
        sheet.setSpreadName(*name);
        sheet.setReportId(0);
        if (auto r = reports::SaveReport(target, sheet, period); !r)
            return r.error();
        ++copied;
    }
    return copied;
}

// The custom reports of a source.  A set of an earlier release has no
// report kind yet: its balance sheet and income statement are known by
// their names, as the upgrade that brings the kind tells them.
QString customReportsWhere(Db& source) {
    return source.columnExists("GLRpt", "FRptType") ? QStringLiteral("FRptType = 0 OR FRptType IS NULL")
                                                    : QStringLiteral("coalesce(FRptName, '') NOT IN (?, ?)");
}

void bindStandardNames(Query& q) {
    q.bind(1, QStringLiteral("资产负债表"));
    q.bind(2, QStringLiteral("利润表"));
}

// Reports of the current layout: image, printer data, named cells, shown
// texts and the importing user's rights row.  Runs inside the caller's
// transaction.
Result<int> CopySpreadsheetReports(Db& source, Db& target, QString& current) {
    std::vector<SourceReport> reports;
    auto q = source.prepare(QStringLiteral("SELECT FRptID, FRptName, FRptData, FPrinterData FROM GLRpt WHERE %1 "
                                           "ORDER BY FRptName, FRptID")
                                .arg(customReportsWhere(source)));
    if (!q)
        return q.error();
    if (!source.columnExists("GLRpt", "FRptType"))
        bindStandardNames(*q);
    if (auto walked = q->forEach([&] { reports.push_back({q->getInt(0), q->getText(1), q->getBlob(2), q->getBlob(3)}); });
        !walked)
        return walked.error();
    int copied = 0;
    for (const SourceReport& report : reports) {
        if (report.name.trimmed().isEmpty())
            continue;
        auto name = FreeReportName(target, report.name);
        if (!name)
            return name.error();
        current = *name;
        common::SetStatusText(QStringLiteral("正在引入: ") + *name);
        // The image is stored as it came: it must be one this program reads.
        spreadsheet::Sheet probe;
        if (!report.image.isEmpty() && !probe.loadImage(report.image))
            return Error::data(QStringLiteral("报表“%1”的内容不能识别。").arg(report.name));
        if (auto r = target.exec(QStringLiteral("INSERT INTO GLRpt (FRptName, FRptType, FRptData, FPrinterData) "
                                                "VALUES (?, 0, ?, ?)"),
                                 {*name, report.image, report.printer});
            !r)
            return r.error();
        if (auto r = copyRows(source, target, report, target.lastInsertId()); !r)
            return r.error();
        ++copied;
    }
    return copied;
}

// Whether the source holds any custom report to offer (its balance sheet
// and income statement stay its own); an error when its tables cannot be
// read.
Result<bool> SourceHasReports(Db& source) {
    if (!source.tableExists(QStringLiteral("GLRpt")))
        return false;
    // Every report of the older layout is built again; of the current
    // layout the custom ones are copied.
    const bool old = reports::IsOldFormatReportSet(source);
    auto q = source.prepare(QStringLiteral("SELECT count(*) FROM GLRpt WHERE %1")
                                .arg(old ? QStringLiteral("1 = 1") : customReportsWhere(source)));
    if (!q)
        return q.error();
    if (!old && !source.columnExists("GLRpt", "FRptType"))
        bindStandardNames(*q);
    auto row = q->next();
    if (!row)
        return row.error();
    return *row && q->getInt(0) > 0;
}

}  // namespace

int ImportReportsFromSet(Db& target, const QString& sourcePath) {
    db::WriteLog(target, QStringLiteral("K004"), 1);
    if (!admin::HasRole(admin::kAdministratorRole)) {
        common::ShowInfo(wrapped(common::CurrentSession.userName +
                                 QStringLiteral("：您不是系统管理员。只有系统管理员才能引入报表。")));
        db::WriteLog(target, QStringLiteral("K004"), 4);
        return -1;
    }
    common::SetStatusText(QStringLiteral("正在引入报表..."));
    common::WaitScope wait;
    auto failed = [&] {
        common::SetStatusText(QString());
        common::ShowInfo(wrapped(QStringLiteral("引入报表不成功, 请检查源账套是否正确。")));
        db::WriteLog(target, QStringLiteral("K004"), 2);
        return -1;
    };
    auto unreadable = [&](const Error& e) {
        SetCurrentError(e);
        common::ReportError(wrapped(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。")));
        return failed();
    };
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto opened = Db::open(sourcePath, options);
    if (!opened)
        return unreadable(opened.error());
    Db& source = **opened;
    // Asks the user's password in the source set: no transaction is open
    // while the question is, and everything below is read after it.
    if (!CheckSourceSetAdministrator(source, common::CurrentSession.userName))
        return failed();
    auto any = SourceHasReports(source);
    if (!any)
        return unreadable(any.error());
    if (!*any) {
        common::ShowMessageBox(QStringLiteral("源账套中没有设置报表。"), common::MsgStyle::Information,
                               QStringLiteral("信息提示"));
        return failed();
    }
    if (auto r = reports::EnsureReportTables(target); !r) {
        SetCurrentError(r.error());
        common::ReportError(QStringLiteral("引入报表过程中遇到错误。"));
        return failed();
    }
    QString current;
    Result<int> copied = 0;
    {
        WriteTransaction tx(target);
        if (!tx.active())
            return unreadable(tx.beginError());
        copied = reports::IsOldFormatReportSet(source) ? CopyOldFormatReports(source, target, current)
                                                       : CopySpreadsheetReports(source, target, current);
        if (copied) {
            if (auto c = tx.commit(); !c)
                copied = c.error();
        }
    }
    if (!copied) {
        SetCurrentError(copied.error());
        common::ReportError(current.isEmpty() ? wrapped(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。"))
                                              : QStringLiteral("引入：") + current + QStringLiteral(" 出错！"));
        return failed();
    }
    common::SetStatusText(QString());
    common::Ui().beep();
    common::ShowMessageBox(QStringLiteral("引入报表成功。"), common::MsgStyle::Information, QStringLiteral("信息提示"));
    db::WriteLog(target, QStringLiteral("K004"), 3);
    return *copied;
}

bool StartReportImport() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(115, 3, 4, true))
        return false;
    QString chosen;
    if (!ChooseSourceAccountSet(chosen, QStringLiteral("引入报表的源账套")))
        return false;
    QString probe = chosen;
    const int version = admin::DetectAccountSetVersion(probe);
    if (version >= 1 && version < 512) {
        common::ShowInfo(wrapped(chosen + QStringLiteral("是") + admin::AccountSetVersionText(chosen) +
                                 QStringLiteral("的账套文件, 不能引入报表。")));
        return false;
    }
    if (!((version >= 512 && version <= 800) || version == 1024 || version == 1280)) {
        common::ShowInfo(wrapped(chosen + QStringLiteral("不是一个") + admin::ProductTitle() + QStringLiteral("的账套文件。")));
        return false;
    }
    return ImportReportsFromSet(*db, chosen) > 0;
}

void RegisterReportImportCommand() {
    db::RegisterLogFunctionNames({{"K004", "从其他账套引入报表"}});
    common::RegisterNavigatorCommand(
        {"MAIN", "mnuImpRpt", QStringLiteral("从其他账套引入报表(&R)..."), [] { StartReportImport(); }});
}

}  // namespace qb::exchange
