/*
 * Turns reports kept as rows and cells in the old tables into sheets, stores these and then strips
 * the old layout from the set. UpgradeReportsStep decides whether there is work and hands it to
 * Conversion, which reads the GLRpt rows, has fillOldSheet build a sheet for each and passes it to
 * SaveReport. FillOldFormatSheet takes the same path for a single report but stops at the filled
 * sheet. The helpers that read the side tables rely on the sheet already carrying its report id
 * and size. Errors travel up as Result values until Conversion::failed shows them.
 */
#include "reports/report_upgrade.h"

#include "common/messages.h"
#include "common/progress.h"
#include "db/glpref.h"
#include "db/upgrade/upgrade_run.h"
#include "platform/current_error.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "reports/report_storage.h"

#include <QCoreApplication>
#include <cmath>
#include <map>

namespace qb::reports {

namespace {

// Either leftover is enough to start the conversion. Conversion::run then decides by FRptData
// whether reports are still to be converted or only the old columns and tables removed.
bool needsConversion(Db& db) {
    return (db.tableExists("GLRpt") && db.columnExists("GLRpt", "FRows")) ||
           (db.tableExists("GLRptCells") && db.columnExists("GLRptCells", "FFormula"));
}

// Stands in the literal NULL for a column the set lacks, so a SELECT built from it stays valid and
// keeps its column positions, which the readers depend on.
QString column(Db& db, const char* table, const char* name) {
    return db.columnExists(QString::fromUtf8(table), QString::fromUtf8(name)) ? QString::fromUtf8(name)
                                                                              : QStringLiteral("NULL");
}

// A number of an old row; an empty value counts as `empty`.
std::int64_t number(const Value& v, std::int64_t empty = 0) {
    // Missing and blank values both take the fallback, so number(blank, -1) gives -1 while a
    // stored 0 stays 0.
    return v.isMissing() || v.toText().trimmed().isEmpty() ? empty : v.toInt();
}

// A report of the older layout: its GLRpt row.
struct OldReport {
    std::int32_t id = 0;
    QString name;
    // Kept as raw values so that fillOldSheet can still tell a missing one from a stored 0. The
    // margins are in the order left, right, top, bottom.
    Value rows, cols, grid, headers, margins[4], whole;
};

// Ends after the table name so that callers can append their own WHERE or ORDER BY. The first arg
// call fills %1 to %8, the second the remaining %9.
QString oldReportSelect(Db& db) {
    return QStringLiteral("SELECT FRptID, FRptName, %1, %2, %3, %4, %5, %6, %7, %8, %9 FROM GLRpt")
        .arg(column(db, "GLRpt", "FRows"), column(db, "GLRpt", "FCols"), column(db, "GLRpt", "FGridLines"),
             column(db, "GLRpt", "FColHeaders"), column(db, "GLRpt", "FLeftMargin"), column(db, "GLRpt", "FRightMargin"),
             column(db, "GLRpt", "FTopMargin"), column(db, "GLRpt", "FBottomMargin"))
        .arg(column(db, "GLRpt", "FWholeTextLine"));
}

// Reads by position, so the order here and in oldReportSelect must change together.
OldReport oldReportOf(const Query& q) {
    return OldReport{std::int32_t(q.getInt(0)), q.getText(1), q.value(2), q.value(3), q.value(4), q.value(5),
                     {q.value(6), q.value(7), q.value(8), q.value(9)}, q.value(10)};
}

// The index column of GLRptRows and GLRptCols: the one that is neither
// the report nor the size.
QString indexColumn(Db& db, const char* table, const char* size) {
    for (const ColumnInfo& c : db.columns(QString::fromUtf8(table))) {
        // The first column passing both tests wins, whatever its name. The name is quoted because
        // it goes into the SQL text; an empty result makes sizes skip the table.
        if (c.name.compare(QLatin1String("FRptID"), Qt::CaseInsensitive) != 0 &&
            c.name.compare(QLatin1String(size), Qt::CaseInsensitive) != 0)
            return Db::quoteName(c.name);
    }
    return QString();
}

// Rows and columns go through the same code. A table or size column that is absent is no error;
// the sheet then keeps the sizes it has.
Result<void> sizes(Db& db, spreadsheet::Sheet& sheet) {
    struct Kind {
        const char* table;
        const char* size;
        bool rows;
    };
    for (const Kind& k : {Kind{"GLRptRows", "FRowHeight", true}, Kind{"GLRptCols", "FColWidth", false}}) {
        if (!db.tableExists(QString::fromUtf8(k.table)) ||
            !db.columnExists(QString::fromUtf8(k.table), QString::fromUtf8(k.size)))
            continue;
        const QString index = indexColumn(db, k.table, k.size);
        if (index.isEmpty())
            continue;
        auto q = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE FRptID = ?")
                                  .arg(index, QLatin1String(k.size), QLatin1String(k.table)));
        if (!q)
            return q.error();
        q->bind(1, sheet.reportId());
        auto r = q->forEach([&] {
            // A stored index of 0 is row or column 1. With 10 rows, index 9 sets row 10, while
            // index 10 becomes 11 and is ignored by the range test below.
            const int at = int(q->getInt(0)) + 1;  // stored from 0
            const int size = int(q->getInt(1));
            if (k.rows && at >= 1 && at <= sheet.rowCount())
                sheet.setRowHeight(at, size);
            else if (!k.rows && at >= 1 && at <= sheet.colCount())
                sheet.setColWidth(at, size);
        });
        if (!r)
            return r.error();
    }
    return {};
}

Result<void> pageTexts(Db& db, spreadsheet::Sheet& sheet) {
    if (!db.tableExists("GLRptText"))
        return {};
    auto q = db.prepare(QStringLiteral("SELECT FIndex, FText, FFontName, %1, %2, %3, %4, %5, %6 FROM GLRptText "
                                         "WHERE FRptID = ? AND FIndex BETWEEN 1 AND 8")
                              .arg(column(db, "GLRptText", "fFontSize"), column(db, "GLRptText", "fFontBold"),
                                   column(db, "GLRptText", "FFontItalic"),
                                   column(db, "GLRptText", "FFontUnderline"),
                                   column(db, "GLRptText", "FBackColor"),
                                   column(db, "GLRptText", "FForeColor")));
    if (!q)
        return q.error();
    q->bind(1, sheet.reportId());
    auto r = q->forEach([&] {
        spreadsheet::PageLine line;
        line.text = q->getText(1);
        // Fills five fields from column 2 on, that is columns 2 to 6, which is why the colours
        // start at 7.
        ReadColumns(*q, 2, line.font.name, line.font.size, line.font.bold, line.font.italic,
                    line.font.underline);
        // NULL, which also stands for an absent column, becomes the default colour; a stored 0 is
        // kept as a colour of its own.
        line.backColor = q->isNull(7) ? spreadsheet::kDefaultColor : std::int32_t(q->getInt(7));
        line.foreColor = q->isNull(8) ? spreadsheet::kDefaultColor : std::int32_t(q->getInt(8));
        sheet.setPageLine(int(q->getInt(0)), line);
    });
    if (!r)
        return r.error();
    return {};
}

Result<void> cells(Db& db, spreadsheet::Sheet& sheet) {
    if (!db.tableExists("GLRptCells"))
        return {};
    const char* t = "GLRptCells";
    // The tenth optional column has a template of its own with a fresh %1, filled before the two
    // texts are joined. It comes back as column 11, after FRow, FCol and the nine others.
    auto q = db.prepare(QStringLiteral("SELECT FRow, FCol, %1, %2, %3, %4, %5, %6, %7, %8, %9")
                              .arg(column(db, t, "FCellName"), column(db, t, "FCellYear"),
                                   column(db, t, "FCellPeriod"), column(db, t, "FIsAccuAmt"),
                                   column(db, t, "FFormula"), column(db, t, "FFormat"),
                                   column(db, t, "FAlignment"), column(db, t, "FLock"),
                                   column(db, t, "FForeColor")) +
                          QStringLiteral(", %1 FROM GLRptCells WHERE FRptID = ? AND FRow BETWEEN 1 AND ? "
                                         "AND FCol BETWEEN 1 AND ? ORDER BY FRow, FCol")
                              .arg(column(db, t, "FBackColor")));
    if (!q)
        return q.error();
    // The limits are the sheet's current size, so cells beyond it are not read. Setting the row
    // and column counts later would lose cells.
    q->bindAll({sheet.reportId(), sheet.rowCount(), sheet.colCount()});
    auto r = q->forEach([&] {
        const int row = int(q->getInt(0)), col = int(q->getInt(1));
        const QString name = q->getText(2);
        if (!name.trimmed().isEmpty()) {
            // Builds the reference as name(year,period), with blank numbers as 0: name X, no year,
            // period 3 and FIsAccuAmt set give "X(0,3).L". Cells with a blank name get none.
            QString ref = name + u'(' + QString::number(number(q->value(3))) + u',' +
                          QString::number(number(q->value(4))) + u')';
            if (q->getBool(5))
                ref += QStringLiteral(".L");
            sheet.setCellName(row, col, ref);
        }
        sheet.setCellFormula(row, col, q->getText(6));
        sheet.setCellFormat(row, col, q->getText(7));
        // The fallback -1 keeps a blank alignment apart from 0, which means left. Blank and values
        // other than 0 and 1 end up centred.
        const std::int64_t align = number(q->value(8), -1);
        sheet.setCellAlign(row, col,
                           align == 0   ? spreadsheet::Align::Left
                           : align == 1 ? spreadsheet::Align::Right
                                        : spreadsheet::Align::Centre);
        sheet.setCellLocked(row, col, q->getBool(9));
        // The two colours have different fallbacks: a blank foreground becomes 0, a blank
        // background 16777215.
        sheet.setCellForeColor(row, col, std::int32_t(number(q->value(10), 0)));
        sheet.setCellBackColor(row, col, std::int32_t(number(q->value(11), 16777215)));
    });
    if (!r)
        return r.error();
    return {};
}

Result<void> mergeRanges(Db& db, spreadsheet::Sheet& sheet) {
    if (!db.tableExists("GLRptMergeCell"))
        return {};
    auto q = db.prepare(QStringLiteral("SELECT FRow, FCol, FRow2, FCol2 FROM GLRptMergeCell WHERE FRptID = ? "
                                         "AND FRow >= 1 AND FCol >= 1 AND FRow2 >= 1 AND FCol2 >= 1"));
    if (!q)
        return q.error();
    q->bind(1, sheet.reportId());
    // In their stored order, merged at once: one by one each merge looked
    // at every earlier one.
    std::vector<spreadsheet::MergeRange> ranges;
    auto r = q->forEach([&] {
        ranges.push_back({int(q->getInt(0)), int(q->getInt(1)), int(q->getInt(2)), int(q->getInt(3))});
    });
    if (!r)
        return r.error();
    sheet.mergeCells(ranges);
    return {};
}


// The sheet of an old report: sizes, margins, page texts, cells, merges.
Result<void> fillOldSheet(Db& db, const OldReport& o, spreadsheet::Sheet& sheet) {
    sheet.setCalcMode(2);  // a conversion calculates nothing
    sheet.clear(3);
    sheet.setSpreadName(o.name);
    // The helpers called below select their rows by sheet.reportId(), so the id has to be in place
    // before them.
    sheet.setReportId(o.id);
    // A missing or zero count becomes 1, and larger ones are cut: 800 columns become 702, 70000
    // rows 65535. Both counts must be set before sizes and cells, which use them as limits.
    sheet.setColCount(int(std::clamp<std::int64_t>(number(o.cols, 1), 1, 702)));
    sheet.setRowCount(int(std::clamp<std::int64_t>(number(o.rows, 1), 1, 65535)));
    int m[4];
    // Rescales and rounds to whole units: 1440 becomes 254, 720 becomes 127 (from 127.15). A
    // missing margin counts as 0.
    for (int i = 0; i < 4; ++i)
        m[i] = int(std::lround(double(number(o.margins[i])) * 254.3 / 1440.0));
    sheet.setMargins(m[0], m[1], m[2], m[3]);
    sheet.setWholeTextLine(number(o.whole) != 0);
    sheet.setHeaderRowCount(int(number(o.headers)));
    // Without a stored value the sheet's own grid line setting stays, unlike the settings above,
    // which fall back to 0 or false.
    if (!o.grid.isMissing() && !o.grid.isNull())
        sheet.setGridLines(o.grid.toBool());
    if (auto r = sizes(db, sheet); !r)
        return r;
    if (auto r = pageTexts(db, sheet); !r)
        return r;
    if (auto r = cells(db, sheet); !r)
        return r;
    return mergeRanges(db, sheet);
}

// One upgrade run over one set. m_step holds the step last begun, so that failed can say where the
// run stopped.
class Conversion {
public:
    explicit Conversion(Db& db) : m_db(db) {}

    bool run() {
        m_period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
        // convertAll adds FRptData in the same transaction that stores the converted reports. Its
        // presence therefore means there is nothing left to convert, and a rolled-back attempt
        // starts again from the beginning.
        if (!m_db.columnExists("GLRpt", "FRptData") && m_db.tableExists("GLRpt")) {
            m_step = QStringLiteral("更新GLRpt");
            WriteTransaction tx(m_db);
            if (!tx.active())
                return failed(tx.beginError());
            if (auto r = convertAll(); !r)
                return failed(r.error());
            if (auto c = tx.commit(); !c)
                return failed(c.error());
        }
        // Begun only after the block above has closed the first transaction, and also when that
        // block was skipped. By now the converted reports are committed, so a failure here does
        // not undo them.
        WriteTransaction tx(m_db);
        if (!tx.active())
            return failed(tx.beginError());
        if (auto r = removeOldLayout(); !r)
            return failed(r.error());
        if (auto c = tx.commit(); !c)
            return failed(c.error());
        common::SetStatusText(QString());
        return true;
    }

private:
    // Returns false in each case so that run can report and leave in one statement.
    bool failed(const Error& error) {
        SetCurrentError(error);
        common::SetStatusText(QString());
        common::ShowInfo(QStringLiteral("报表自动升级发生错误。在Auto...Rpt60To61。位于[") + m_step +
                         QStringLiteral("]附近。") + QStringLiteral("\r\n") + QStringLiteral("错误明细：") +
                         error.text);
        return false;
    }

    Result<void> convertAll() {
        for (const char* c : {"FRptData", "FPrinterData"}) {
            if (auto r = m_db.exec(QStringLiteral("ALTER TABLE GLRpt ADD COLUMN %1 LONGBINARY").arg(QLatin1String(c)));
                !r)
                return r.error();
        }
        // The rows are collected first and the query closed with its scope, so no read of GLRpt is
        // still open while SaveReport works.
        std::vector<OldReport> reports;
        {
            auto q = m_db.prepare(oldReportSelect(m_db) + QStringLiteral(" ORDER BY FRptID"));
            if (!q)
                return q.error();
            auto r = q->forEach([&] { reports.push_back(oldReportOf(*q)); });
            if (!r)
                return r.error();
        }
        for (const OldReport& o : reports) {
            spreadsheet::Sheet sheet;
            common::SetStatusText(QStringLiteral("自动升级: ") + o.name);
            // Lets the status text repaint during a long conversion, while holding back user input
            // that could otherwise reach the program in mid-transaction. Without an application
            // object there are no events to process.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // The first report that fails ends the whole conversion; none is skipped, because the
            // old data is removed afterwards.
            if (auto r = fillOldSheet(m_db, o, sheet); !r)
                return r;
            if (auto r = SaveReport(m_db, sheet, m_period); !r)
                return r;
        }
        return {};
    }

    Result<void> removeOldLayout() {
        struct Drop {
            const char* step;
            const char* table;
            std::vector<const char*> columns;  // none: the table goes
        };
        // GLRpt and GLRptCells stay and lose only the listed columns; the cell name, year, period
        // and FIsAccuAmt columns are not among them. The other tables go whole.
        const Drop drops[] = {
            {"去除GLRpt的列", "GLRpt",
             {"FRows", "FCols", "FGridLines", "FColHeaders", "FLeftMargin", "FRightMargin", "FTopMargin",
              "FBottomMargin", "FWholeTextLine"}},
            {"去除GLRptCells的列", "GLRptCells", {"FFormula", "FFormat", "FAlignment", "FLock", "FForeColor", "FBackColor"}},
            {"去除GLRptCols", "GLRptCols", {}},
            {"去除GLRptRows", "GLRptRows", {}},
            {"去除GLRptText", "GLRptText", {}},
        };
        for (const Drop& d : drops) {
            m_step = QString::fromUtf8(d.step);
            const QString table = QString::fromUtf8(d.table);
            if (!m_db.tableExists(table))
                continue;
            if (d.columns.empty()) {
                if (auto r = m_db.dropTable(table); !r)
                    return r;
                continue;
            }
            for (const char* c : d.columns) {
                // Columns already absent are passed over, so sets with only some of them go
                // through as well.
                if (!m_db.columnExists(table, QString::fromUtf8(c)))
                    continue;
                if (auto r = m_db.dropColumn(table, QString::fromUtf8(c)); !r)
                    return r;
            }
        }
        // No template variant replaces the set's reports; their tables go,
        // a failure passed over.
        for (const char* t : {"GLRptCellData_Ember", "GLRpt_Ember", "GLRptCellData_Drift", "GLRpt_Drift",
                              "GLRptCellData_Wren", "GLRpt_Wren"}) {
            // Unlike the other drops, a failure here does not leave the function; the error is
            // cleared so that it does not linger as the current one.
            if (m_db.tableExists(QString::fromUtf8(t)) && !m_db.dropTable(QString::fromUtf8(t)))
                ClearCurrentError();
        }
        m_step = QStringLiteral("去除GLRptMergeCell");
        if (m_db.tableExists("GLRptMergeCell")) {
            if (auto r = m_db.dropTable(QStringLiteral("GLRptMergeCell")); !r)
                return r;
        }
        return {};
    }

    Db& m_db;
    QString m_step;
    // Preference 6 of the set, read once at the start of run and passed to SaveReport for each
    // report.
    int m_period = 0;
};

}  // namespace

bool IsOldFormatReportSet(Db& db) { return db.tableExists("GLRpt") && db.columnExists("GLRpt", "FRows"); }

Result<void> FillOldFormatSheet(Db& db, std::int32_t reportId, spreadsheet::Sheet& sheet) {
    auto q = db.prepare(oldReportSelect(db) + QStringLiteral(" WHERE FRptID = ?"));
    if (!q)
        return q.error();
    q->bind(1, reportId);
    auto row = q->next();
    if (!row)
        return row.error();
    // next gave no error but also no row: the id is unknown. The caller gets a data error such as
    // "GLRpt: 12", and the sheet has not been touched.
    if (!*row)
        return Error::data(QStringLiteral("GLRpt: ") + QString::number(reportId));
    return fillOldSheet(db, oldReportOf(*q), sheet);
}

bool UpgradeCustomReports(Db& db) {
    Conversion c(db);
    return c.run();
}

void UpgradeReportsStep(db::UpgradeRun& run) {
    Db& db = run.db();
    // Comes before the test below, so sets with nothing to convert get their tables too.
    run.act([&] { return EnsureReportTables(db); });
    if (!needsConversion(db))
        return;
    // Two transactions of its own and its own message.
    if (!run.leaveBatch())
        return;
    run.require(UpgradeCustomReports(db));
}

}  // namespace qb::reports
