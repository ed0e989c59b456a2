/*
 * Works out what the current user may do with a report, changes report rows and rights in the
 * database, and prepares sheets and their texts. The database writers share one pattern: open a
 * WriteTransaction, stop if it is not active, run the statements and commit last, so an early
 * return leaves the work uncommitted. Sheet functions that call setters put the modified flag
 * back, or clear it for a new report. The sheet's report id links the parts: InitBlankReport sets
 * 0, which GetRptRights takes as a report not stored yet.
 */
#include "reports/report_admin.h"

#include "admin/rights.h"
#include "platform/profile/settings_store.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"
#include "reports/report_storage.h"

#include <QRegularExpression>

namespace qb::reports {

namespace {

const QString kSettingsApp = QStringLiteral("Quillbook");
const QString kOverflowSection = QStringLiteral("CustRptFmt");

// The column number comes first in the key, so column 3 is kept under "3ColWarningBound". Reading
// and saving both go through here and must agree on it.
QString overflowKey(int col) {
    return QString::number(col) + QStringLiteral("ColWarningBound");
}

// A text that reads as a number: a sign, digits with thousands separators,
// one point, an exponent, a percent sign or a currency sign in front.
bool isNumericText(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The currency sign may stand before or after the sign of the number: "$-5" and "-$5" both
    // become "-5", which the pattern below can read.
    if (t.startsWith(u'¥') || t.startsWith(u'$'))
        t = t.mid(1);
    else if ((t.startsWith(u'-') || t.startsWith(u'+')) && t.size() > 1 && (t[1] == u'¥' || t[1] == u'$'))
        t.remove(1, 1);
    if (t.endsWith(u'%'))
        t.chop(1);
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d{1,3}(,\d{3})+|\d*)(\.\d*)?([eE][+-]?\d+)?$)"));
    // All digits in the pattern are optional, so it would also match a lone "-" or "."; the search
    // for a digit turns those away.
    return t.contains(QRegularExpression(QStringLiteral("\\d"))) && number.match(t).hasMatch();
}

}  // namespace

WorkingRights GetRptRights(spreadsheet::Sheet& sheet) {
    WorkingRights w;
    w.mayCreate = admin::HasAccess(115, 3, 4, false);
    const std::int32_t id = sheet.reportId();
    // Without a stored row there are no per-report rights to ask for, so only the right to create
    // limits saving.
    if (id <= 0) {
        w.mayModify = true;
        w.mayPrint = true;
        w.maySave = w.mayCreate;
        w.maySaveAs = w.mayCreate;
        return w;
    }
    w.mayModify = admin::HasReportAccess(id, ReportRight::Modify, false);
    w.mayPrint = admin::HasReportAccess(id, ReportRight::Print, false);
    const bool modified = sheet.modified();
    // Only bit 1 changes; the other edit flags the sheet carries are kept.
    sheet.setEditFlags(w.mayModify ? (sheet.editFlags() | 1) : (sheet.editFlags() & ~1));
    sheet.setModified(modified);
    // Saving overwrites the stored report and so needs the modify right, while saving under
    // another name makes a new report and needs the create right.
    w.maySave = w.mayModify;
    w.maySaveAs = w.mayCreate;
    return w;
}

Result<void> DeleteReport(Db& db, std::int32_t reportId) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The report's own row goes last, after the rows that refer to it by FRptID. A table this set
    // lacks is skipped rather than failing the deletion.
    for (const char* table : {"GLRptRight", "GLRptCells", "GLRptCheck", "GLRptCellData", "GLRpt"}) {
        const QString name = QString::fromLatin1(table);
        if (!db.tableExists(name))
            continue;
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FRptID = ?").arg(name), {reportId}); !r)
            return r.error();
    }
    return tx.commit();
}

Result<void> MarkReportType(Db& db, std::int32_t reportId, int type) {
    // The type that must survive the first UPDATE: marking a balance sheet (1) spares rows of type
    // 2, and marking an income statement (2) spares rows of type 1.
    const int other = type == ReportType::BalanceSheet ? ReportType::IncomeStatement : ReportType::BalanceSheet;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // NULL <> 2 is not true in SQL, so rows without a type need the IS NULL test to be set to 0 as
    // well. This must run before the second UPDATE, which it would otherwise undo.
    if (auto r = db.exec(QStringLiteral("UPDATE GLRpt SET FRptType = 0 WHERE FRptType <> ? OR FRptType IS NULL"),
                         {other});
        !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral("UPDATE GLRpt SET FRptType = ? WHERE FRptID = ?"), {type, reportId}); !r)
        return r.error();
    return tx.commit();
}

std::optional<StoredReport> SpecialReport(Db& db, int type) {
    // Should several rows carry the type, the lowest FRptID wins, so the answer is the same on
    // each call.
    auto q = db.prepare(QStringLiteral("SELECT FRptID, FRptName FROM GLRpt WHERE FRptType = ? ORDER BY FRptID"));
    if (!q)
        return std::nullopt;
    q->bind(1, type);
    if (!q->next().valueOr(false))
        return std::nullopt;
    return StoredReport{std::int32_t(q->getInt(0)), q->getText(1)};
}

std::vector<UserReportRight> ReadReportRights(Db& db, std::int32_t reportId) {
    std::vector<UserReportRight> out;
    // The report id is tested in the join condition, not in a WHERE clause, which would drop the
    // users who have no rights row for this report.
    auto q = db.prepare(QStringLiteral(
        "SELECT u.FbinPID, u.FUser, r.FRight FROM SysUsers u "
        "LEFT JOIN GLRptRight r ON r.FRptID = ? AND r.FbinUser = u.FbinPID ORDER BY u.FUser"));
    if (!q)
        return out;
    q->bind(1, reportId);
    (void)q->forEach([&] {
        out.push_back({q->getBlob(0), q->getText(1).trimmed(), q->isNull(2) ? 0 : int(q->getInt(2))});
    });
    return out;
}

Result<void> WriteReportRights(Db& db, std::int32_t reportId, const std::vector<UserReportRight>& rights) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Not every rights table has the FUser column, so the statement is chosen once, before the
    // loop.
    const bool nameColumn = db.columnExists("GLRptRight", "FUser");
    for (const UserReportRight& r : rights) {
        // The pid identifies the user in the rights row and in the join of ReadReportRights; an
        // entry without one is passed over and the rest are still written.
        if (r.pid.isEmpty())
            continue;
        auto written = nameColumn
            ? db.exec(QStringLiteral("INSERT OR REPLACE INTO GLRptRight (FRptID, FbinUser, FRight, FUser) "
                                     "VALUES (?, ?, ?, ?)"),
                      {reportId, r.pid, r.right, r.user})
            : db.exec(QStringLiteral("INSERT OR REPLACE INTO GLRptRight (FRptID, FbinUser, FRight) VALUES (?, ?, ?)"),
                      {reportId, r.pid, r.right});
        if (!written)
            return written.error();
    }
    return tx.commit();
}

// Works on the bit mask: checking Print on 0 gives 2 | 1 = 3, and clearing View on 15 gives 14,
// then 8, so only Delete is left.
int CoupleReportRight(int rights, int bit, bool checked) {
    if (checked) {
        rights |= bit;
        if (bit == ReportRight::Print || bit == ReportRight::Modify)
            rights |= ReportRight::View;
    } else {
        rights &= ~bit;
        if (bit == ReportRight::View)
            rights &= ~(ReportRight::Print | ReportRight::Modify);
    }
    return rights;
}

void InitBlankReport(spreadsheet::Sheet& sheet, int rows, int cols, const QString& company) {
    sheet.clear(3);
    sheet.setReportId(0);
    sheet.setSpreadName(QString::fromUtf8(kUnnamedReport));
    sheet.setRowCount(rows > 0 ? rows : 1);
    sheet.setColCount(cols > 0 ? cols : 1);
    sheet.setEditFlags(1);
    sheet.unmergeAll();
    sheet.setNewSheetSetting(55);
    sheet.setHeaderFooterText(1, QStringLiteral("|<报表名称>|"));
    sheet.setHeaderFooterFontName(1, QStringLiteral("黑体"));
    sheet.setHeaderFooterFontSize(1, 20);
    sheet.setHeaderFooterText(2, QStringLiteral("|第&[页]页"));
    sheet.setHeaderFooterText(3, QStringLiteral("单位名称：") + company + QStringLiteral("||"));
    sheet.setActiveCell(1, 1);
    // Comes last, so that the setters above cannot leave a fresh report marked as modified.
    sheet.setModified(false);
}

// The bars divide a page text into sections. With company B, "单位名称：A||" becomes "编制单位：B||", and
// "|x" becomes "编制单位：B||x".
QString CompanyHeaderText(const QString& text, const QString& company) {
    const QString unit = QStringLiteral("编制单位");
    const QString section = unit + QStringLiteral("：") + company;
    QString t = text;
    t.replace(QStringLiteral("单位名称"), unit);
    if (t.trimmed().isEmpty())
        return section + QStringLiteral("||");
    if (!t.contains(unit))
        return section + u'|' + t;
    QStringList parts = t.split(u'|');
    // A section holding the unit label is replaced whole, including whatever else stood in it; the
    // other sections keep their text and place.
    for (QString& p : parts)
        if (p.contains(unit))
            p = section;
    return parts.join(u'|');
}

// Any stored value other than "1" or "0" counts as no setting, so RenewOverflowMark falls back to
// its other rules.
std::optional<bool> ColumnOverflowSetting(int col) {
    const QString v = GetSetting(kSettingsApp, kOverflowSection, overflowKey(col));
    if (v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

void SaveColumnOverflowSetting(int col, bool on) {
    SaveSetting(kSettingsApp, kOverflowSection, overflowKey(col), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void RenewOverflowMark(spreadsheet::Sheet& sheet, int col, const QString& text, bool byOption) {
    const std::optional<bool> setting = ColumnOverflowSetting(col);
    const bool modified = sheet.modified();
    // A saved setting wins, even "0" over a numeric text. Without one and with byOption on,
    // "1,234.50" marks the column and "Total" does not.
    if (setting)
        sheet.setColOverflowMark(col, *setting);
    else if (byOption)
        sheet.setColOverflowMark(col, isNumericText(text));
    else
        sheet.setColOverflowMark(col, false);
    sheet.setModified(modified);
}

QString CalcProgressText(double fraction) {
    // The fraction runs from 0 to 1 and is not clamped here: 0.5 gives "50.0%".
    return QStringLiteral("计算 ") + QString::number(fraction * 100.0, 'f', 1) + u'%';
}

QString CalcEndText(double seconds) {
    return QStringLiteral("重算完成, 耗时 ") + QString::number(seconds, 'f', 2) + QStringLiteral(" 秒.");
}

QString CalcAbortText(double seconds) {
    return QStringLiteral("耗时 ") + QString::number(seconds, 'f', 2) + QStringLiteral(" 秒, 计算终止.");
}

}  // namespace qb::reports
