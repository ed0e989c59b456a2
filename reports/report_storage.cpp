/*
 * Keeps reports in the database: creates the tables they need, reads a stored report into a sheet,
 * writes a sheet back and lists what is stored. For a save, AskAndSaveReportOutcome settles name
 * and id with the user, puts them on the sheet and calls SaveReport, which writes all rows in one
 * transaction. The sheet's own id and name carry the identity between these steps, and id 0 means
 * not stored yet. LoadReportData likewise expects the id on the sheet beforehand.
 */
#include "reports/report_storage.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/glpref.h"
#include "db/schema/schema.h"
#include "platform/current_error.h"
#include "platform/profile/app_paths.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "reports/cell_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qb::reports {

namespace {

// Pairs of table name and the statement that creates it. GLRpt.FRptID, a lone INTEGER key, is
// SQLite's rowid: SaveReport can insert without it and read the new id from lastInsertId.
constexpr const char* kReportTables[][2] = {
    {"GLRpt", R"(CREATE TABLE GLRpt (
    FRptID INTEGER NOT NULL, FRptName TEXT(40) COLLATE NOCASE, FRptType SMALLINT DEFAULT 0,
    FRptData LONGBINARY, FPrinterData LONGBINARY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID)))"},
    {"GLRptCells", R"(CREATE TABLE GLRptCells (
    FRptID INTEGER NOT NULL, FRow SMALLINT NOT NULL, FCol SMALLINT NOT NULL, FCellName TEXT(40),
    FCellYear SMALLINT, FCellPeriod SMALLINT, FIsAccuAmt YESNO, FRealPeriod INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FRow, FCol)))"},
    {"GLRptRight", R"(CREATE TABLE GLRptRight (
    FRptID INTEGER NOT NULL, FbinUser BINARY(16) NOT NULL, FRight INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FbinUser)))"},
};

// The sheet's id and name as they were before a save, put back unless the
// save went through.
struct KeepIdentity {
    spreadsheet::Sheet& sheet;
    std::int32_t id;
    QString name;
    // Set only once the save has succeeded; until then every way out of the scope restores the
    // sheet.
    bool done = false;
    explicit KeepIdentity(spreadsheet::Sheet& s) : sheet(s), id(s.reportId()), name(s.spreadName()) {}
    ~KeepIdentity() {
        if (!done) {
            sheet.setReportId(id);
            sheet.setSpreadName(name);
        }
    }
};

// The line of user, year, period, currency and calculation time that SaveReport stores beside the
// cell texts.
QString header(Db& db, const spreadsheet::Sheet& sheet) {
    return QStringLiteral("用户：") + common::CurrentSession.userName + QStringLiteral(" 年度：") +
           db::GetPrefOfDatabase(db, 5).toText() + QStringLiteral(" 当前期间：") +
           db::GetPrefOfDatabase(db, 6).toText() + QStringLiteral(" 本位币：") +
           db::GetPrefOfDatabase(db, 19).toText().trimmed() + QStringLiteral(" 计算时间：") + sheet.lastCalcTime();
}

// QSaveFile replaces the target only at commit, so a short write leaves an earlier copy whole.
void writeCopy(const spreadsheet::Sheet& sheet, const QByteArray& image) {
    const QString path = ReportCopyPath(sheet.spreadName());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The copy is a convenience beside the stored row: a folder that cannot
    // be written leaves the report stored all the same.
    if (file.open(QIODevice::WriteOnly) && file.write(image) == image.size())
        file.commit();
}

}  // namespace

// Tables or columns already present are left as they are, and the first error ends the work.
Result<void> EnsureReportTables(Db& db) {
    for (const auto& t : kReportTables) {
        if (db.tableExists(QString::fromUtf8(t[0])))
            continue;
        if (auto r = db.execScript(QString::fromUtf8(t[1])); !r)
            return r.error();
    }
    if (auto r = db::CreateCurrentTableIfMissing(db, QStringLiteral("GLRptCellData")); !r)
        return r.error();
    // A GLRptCells table made by the statement above has these columns already; the loop serves a
    // table that lacks some of them.
    const char* columns[][2] = {{"FCellName", "TEXT(40)"},
                                {"FCellYear", "SMALLINT"},
                                {"FCellPeriod", "SMALLINT"},
                                {"FIsAccuAmt", "YESNO"},
                                {"FRealPeriod", "INTEGER"}};
    for (const auto& c : columns) {
        if (db.columnExists("GLRptCells", QString::fromUtf8(c[0])))
            continue;
        if (auto r = db.exec(QStringLiteral("ALTER TABLE GLRptCells ADD COLUMN %1 %2")
                                 .arg(QString::fromUtf8(c[0]), QString::fromUtf8(c[1])));
            !r)
            return r.error();
    }
    return {};
}

// Turns a report name into a file name: "A/B" becomes "A_B.vxs", ".x" becomes "_x.vxs" and a blank
// name "_.vxs". The folder is not created here; writeCopy does that.
QString ReportCopyPath(const QString& reportName) {
    QString name = reportName.trimmed();
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    // A leading dot would hide the file on Unix systems.
    if (name.startsWith(u'.'))
        name[0] = u'_';
    if (name.isEmpty())
        name = QStringLiteral("_");
    return QDir::cleanPath(DataFolder() + QStringLiteral("/Report")) + u'/' + name + QStringLiteral(".vxs");
}

// False means a database error or an unreadable image, and the user has been told. True includes
// the case of no stored row.
bool LoadReportData(Db& db, spreadsheet::Sheet& sheet) {
    auto q = db.prepare(QStringLiteral("SELECT FRptName, FRptData, FPrinterData FROM GLRpt WHERE FRptID = ?"));
    if (!q) {
        common::ShowInfo(q.error().text);
        return false;
    }
    q->bind(1, sheet.reportId());
    auto found = q->next();
    if (!found) {
        common::ShowInfo(found.error().text);
        return false;
    }
    // Without a row the sheet stays untouched, name and modified mark included.
    if (!*found)
        return true;
    const QString name = q->getText(0);
    const QByteArray image = q->getBlob(1);
    const QByteArray printer = q->getBlob(2);
    // Ends the read before the UPDATE further down writes to the same table.
    q->reset();
    // Remembered across loadImage and set again after it, so the sheet ends with the id that was
    // asked for, whatever the image brings along.
    const std::int32_t id = sheet.reportId();
    // An empty image is no error: the sheet keeps its content and takes only the stored name and
    // printer data.
    if (!image.isEmpty() && !sheet.loadImage(image)) {
        common::ShowInfo(QStringLiteral("报表“") + name + QStringLiteral("”的数据无法识别。"));
        return false;
    }
    sheet.setReportId(id);
    sheet.setSpreadName(name);
    if (printer.isEmpty()) {
        // The sheet's printer data goes into the row; a row that cannot be
        // written now (another workstation writing) takes it at the next
        // save: the report is read all the same.
        if (!sheet.printerData().isEmpty())
            (void)db.exec(QStringLiteral("UPDATE GLRpt SET FPrinterData = ? WHERE FRptID = ?"),
                          {sheet.printerData(), id});
    } else {
        sheet.setPrinterData(printer);
    }
    // Comes last, so that nothing done to the sheet above leaves it marked as changed.
    sheet.setModified(false);
    return true;
}

// Stores the sheet under the id and name it carries; checking the name and the rights is the
// caller's part. Each return before the commit leaves the transaction uncommitted and lets the
// guard put the sheet's identity back.
Result<void> SaveReport(Db& db, spreadsheet::Sheet& sheet, int reportPeriod) {
    KeepIdentity keep(sheet);
    const bool isNew = sheet.reportId() == 0;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    std::int32_t id = sheet.reportId();
    if (!isNew) {
        // The old cell rows go first. A cell that has since lost its name or text would otherwise
        // keep its row, and the plain INSERT into GLRptCells would meet the primary key of the old
        // one.
        for (const char* table : {"GLRptCells", "GLRptCellData"}) {
            if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FRptID = ?").arg(QLatin1String(table)), {id});
                !r)
                return r.error();
        }
    }
    // Taken once, so the stored row and the file copy hold the same bytes.
    const QByteArray image = sheet.image();
    // An id on the sheet does not prove a row: the report may have been deleted meanwhile. It is
    // then inserted like a new one and gets a new id.
    bool found = false;
    if (!isNew) {
        auto exists = db.scalar(QStringLiteral("SELECT count(*) FROM GLRpt WHERE FRptID = ?"), {id});
        if (!exists)
            return exists.error();
        found = exists->toInt() > 0;
    }
    if (found) {
        if (auto r = db.exec(QStringLiteral("UPDATE GLRpt SET FRptName = ?, FRptData = ?, FPrinterData = ? "
                                            "WHERE FRptID = ?"),
                             {sheet.spreadName(), image, sheet.printerData(), id});
            !r)
            return r.error();
    } else {
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLRpt (FRptName, FRptType, FRptData, FPrinterData) "
                                            "VALUES (?, 0, ?, ?)"),
                             {sheet.spreadName(), image, sheet.printerData()});
            !r)
            return r.error();
        // Has to be read before the next INSERT, which would change it.
        id = std::int32_t(db.lastInsertId());
    }
    sheet.setReportId(id);
    if (!found) {
        // The creator holds every right on the report: also on one saved
        // again after its row was deleted meanwhile, which is a new row.
        QStringList cols = {QStringLiteral("FRptID"), QStringLiteral("FbinUser"), QStringLiteral("FRight")};
        Params values = {id, common::CurrentSession.FbinPID, 15};
        // The table created above has no FUser, but where the column exists it is filled as well.
        // The third length test below adds the fourth placeholder to match the fourth value.
        if (db.columnExists("GLRptRight", "FUser")) {
            cols << QStringLiteral("FUser");
            values.push_back(common::CurrentSession.userName);
        }
        if (auto r = db.exec(QStringLiteral("INSERT OR REPLACE INTO GLRptRight (%1) VALUES (?, ?, ?%2)")
                                 .arg(cols.join(u','), cols.size() > 3 ? QStringLiteral(", ?") : QString()),
                             values);
            !r)
            return r.error();
    }
    // Both statements are prepared once and reset for each cell, which spares parsing the SQL
    // again for every one.
    auto named = db.prepare(QStringLiteral("INSERT INTO GLRptCells (FRptID, FRow, FCol, FCellName, FCellYear, "
                                           "FCellPeriod, FIsAccuAmt, FRealPeriod) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!named)
        return named.error();
    auto texts = db.prepare(QStringLiteral("INSERT OR REPLACE INTO GLRptCellData (FRptID, FRow, FCol, FCellText) "
                                           "VALUES (?, ?, ?, ?)"));
    if (!texts)
        return texts.error();
    for (int r = 1; r <= sheet.rowCount(); ++r) {
        for (int c = 1; c <= sheet.colCount(); ++c) {
            const QString name = sheet.cellName(r, c);
            // A name gets a row only when ParseCellName finds an item code in it; the cell's text
            // is stored either way.
            if (!name.trimmed().isEmpty()) {
                const CellNameParts parts = ParseCellName(name);
                if (!parts.itemCode.trimmed().isEmpty()) {
                    named->reset();
                    named->bindAll({id, r, c, parts.itemCode, parts.year, parts.period, parts.accumulated,
                                    reportPeriod});
                    if (auto x = named->exec(); !x)
                        return x.error();
                }
            }
            // The value as shown, whatever the display mode.
            const QString text = sheet.cellText(r, c);
            // An empty cell has no row, so a missing row stands for an empty text.
            if (text.isEmpty())
                continue;
            texts->reset();
            texts->bindAll({id, r, c, text.left(255)});
            if (auto x = texts->exec(); !x)
                return x.error();
        }
    }
    // Cells count from 1, so row and column -1 can hold the header line without meeting a cell.
    texts->reset();
    texts->bindAll({id, -1, -1, header(db, sheet).left(255)});
    if (auto x = texts->exec(); !x)
        return x.error();
    // Assigning an error result destroys the prepared statements. SQLite refuses a commit while a
    // writing statement is still under way.
    named = Result<Query>(Error{});
    texts = Result<Query>(Error{});
    if (auto c = tx.commit(); !c)
        return c.error();
    // Set only after the commit, so a failed commit still returns the sheet to its old id and
    // name.
    keep.done = true;
    sheet.setModified(false);
    // Follows the commit, so a save that the database refused never reaches the file.
    writeCopy(sheet, image);
    return {};
}

// Adds a message for Failed only. For NotSaved the user either cancelled or has already been told
// why.
bool AskAndSaveReport(Db& db, spreadsheet::Sheet& sheet, bool saveAsNew, int reportPeriod) {
    const SaveOutcome outcome = AskAndSaveReportOutcome(db, sheet, saveAsNew, reportPeriod);
    if (outcome == SaveOutcome::Failed)
        common::ReportError(QStringLiteral("报表保存失败，报表未作修改。"));
    return outcome == SaveOutcome::Saved;
}

SaveOutcome AskAndSaveReportOutcome(Db& db, spreadsheet::Sheet& sheet, bool saveAsNew, int reportPeriod) {
    constexpr SaveOutcome NotSaved = SaveOutcome::NotSaved;
    std::int32_t id = sheet.reportId();
    QString name = sheet.spreadName();
    // A stored report is saved under its own name without asking, provided no other report has
    // that name. The column is declared NOCASE, so "Sales" and "SALES" count as the same.
    if (!saveAsNew && id != 0) {
        auto taken = db.scalar(QStringLiteral("SELECT count(*) FROM GLRpt WHERE FRptName = ? AND FRptID <> ?"),
                               {name, id});
        if (!taken) {
            common::ShowInfo(taken.error().text);
            return NotSaved;
        }
        if (taken->toInt() > 0) {
            common::ShowInfo(QString::fromUtf8(kReportNameTakenText));
            return NotSaved;
        }
    } else {
        const QString unnamed = QString::fromUtf8(kUnnamedReport);
        // The placeholder name is not offered as a suggestion: the box then starts empty.
        const auto typed = common::InputText(QStringLiteral("报表名称："), QStringLiteral("保存报表"), 30, true,
                                             name == unnamed ? QString() : name);
        if (!typed || typed->trimmed().isEmpty())
            return NotSaved;
        name = *typed;
        if (name == unnamed) {
            common::ShowInfo(QString::fromUtf8(kUnnamedRefusedText));
            return NotSaved;
        }
        // The limit counts bytes, so a name in Chinese characters reaches it with fewer characters
        // than one in Latin letters.
        if (ByteLen(name) > kReportNameBytes) {
            common::ShowInfo(QString::fromUtf8(kReportNameTooLongText));
            return NotSaved;
        }
        auto existing = db.scalar(QStringLiteral("SELECT FRptID FROM GLRpt WHERE FRptName = ?"), {name});
        if (!existing) {
            common::ShowInfo(existing.error().text);
            return NotSaved;
        }
        // Id 0 makes SaveReport insert a new row, so saving under a new name leaves the report the
        // sheet came from as it was.
        if (existing->isMissing()) {
            id = 0;
        } else {
            const QString question =
                QStringLiteral("报表“") + name + QStringLiteral("”已经存在，是否要覆盖报表原来的内容？");
            if (!common::AskYesNo(common::WrapText(question, 34), 0))
                return NotSaved;
            const std::int32_t foundId = std::int32_t(existing->toInt());
            // The right is checked on the report about to be overwritten, not on the one the sheet
            // came from.
            if (!admin::HasReportAccess(foundId, 4, false)) {
                common::ShowInfo(QString::fromUtf8(kNoOverwriteRightText));
                return NotSaved;
            }
            // Taking over this id makes SaveReport update the existing row, which keeps its id and
            // its entries in GLRptRight.
            id = foundId;
        }
    }
    // Taken before the new id and name go onto the sheet. SaveReport's own guard starts later and
    // can put back only these new values, so this one is needed to return to the old ones.
    KeepIdentity keep(sheet);
    sheet.setReportId(id);
    sheet.setSpreadName(name);
    common::BeginWait();
    common::SetStatusText(QStringLiteral("正在保存报表..."));
    const auto saved = SaveReport(db, sheet, reportPeriod);
    // The status text and the wait state are ended before the result is looked at, so a failed
    // save does not leave them standing.
    common::SetStatusText(QString());
    common::EndWait();
    if (!saved) {
        // Keeps the database error for the caller, as the outcome alone carries no text.
        SetCurrentError(saved.error());
        return SaveOutcome::Failed;
    }
    keep.done = true;
    return SaveOutcome::Saved;
}

// Gives the stored reports for a list, sorted by name and then id. A failed query gives an empty
// list without a message.
std::vector<ReportListEntry> FillReportList(Db& db) {
    std::vector<ReportListEntry> out;
    // SaveReport stores type 0; a Null type counts as the same.
    auto q = db.prepare(QStringLiteral("SELECT FRptID, FRptName FROM GLRpt WHERE FRptType = 0 OR FRptType IS NULL "
                                       "ORDER BY FRptName, FRptID"));
    if (!q)
        return out;
    (void)q->forEach([&] {
        ReportListEntry e;
        e.id = q->isNull(0) ? 0 : std::int32_t(q->getInt(0));
        e.name = q->getText(1);
        // A row with a blank name still gets a visible entry and can be picked by its id.
        if (e.name.trimmed().isEmpty())
            e.name = QStringLiteral("<无法识别的名称>");
        out.push_back(e);
    });
    return out;
}

}  // namespace qb::reports
