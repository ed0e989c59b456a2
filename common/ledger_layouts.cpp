#include "common/ledger_layouts.h"

#include "common/messages.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QFontDialog>
#include <QFontMetricsF>
#include <map>

namespace qb::common {

namespace {

// The page row's columns in the order SaveLedgerPage writes them.
const char* const kPageColumns[] = {
    "FPageMode",     "FLdgName",      "FWholeTextLine", "FTabExtBottom",   "fPrintPageNo",
    "fForcePage",    "fRerangePageNo", "fColorPrint",   "FLeftMargin",     "FRightMargin",
    "FTopMargin",    "FBottomMargin", "FPageType",      "FPageWidth",      "FPageHeight",
    "FPageOrient",   "FFontName",     "fFontSize",      "fFontBold",       "FFontItalic",
    "FHeadFontName", "FHeadFontSize", "FHeadFontBold",  "FHeadFontItalic", "FCols",
    "FFreezenCols",  "FFixedCols",
};

// Runs one step, retrying while another user's lock stops it.  False when the
// step failed for good (already reported).
template <typename Step>
bool RunStep(Step step) {
    // There is no limit on the retries, and a step may run several times, so it must be
    // repeatable. Only the answer 1 from HandleDbConflictError means try again.
    for (;;) {
        if (step())
            return true;
        if (HandleDbConflictError() != 1)
            return false;
    }
}

QFont MakeFont(const QString& name, double size, bool bold, bool italic) {
    QFont font(name);
    // Qt takes only sizes above 0. A missing size, or the -1 that a font set in pixels reports,
    // becomes 9 points.
    font.setPointSizeF(size > 0 ? size : 9);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void ApplyBodyFont(LedgerGrid& ledger, const QFont& font) {
    ledger.setBodyFont(font);
    for (int line = 2; line <= 7; ++line)
        ledger.setTextLineFont(line, font);
}

// Holds the installed chooser; while it is empty, AskFont shows Qt's font dialog.
FontChooser& Chooser() {
    static FontChooser chooser;
    return chooser;
}

// The font is both the starting choice and the answer; cancelling Qt's dialog leaves it unchanged.
bool AskFont(QFont& font) {
    if (Chooser())
        return Chooser()(font);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, nullptr, QString(),
                                              QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
    if (ok)
        font = chosen;
    return ok;
}

}  // namespace

// The grid needs its columns before this call, since their number decides whether stored widths
// fit. True means the page row was found and the widths were accepted; on false the grid's widths
// are left as they were.
bool LoadLedgerLayout(Db& db, const QString& id, LedgerPageSettings& page, LedgerGrid& ledger) {
    std::map<QString, Value> row;
    bool found = false;
    if (auto q = db.prepare(QStringLiteral("SELECT * FROM GLLdgPage WHERE FLdgID = ?"))) {
        q->bind(1, id);
        if (auto has = q->next(); has && *has) {
            found = true;
            // Names are lowered here and again in the lookup because their spelling mixes
            // "FFontName" with "fFontSize".
            for (int i = 0; i < q->columnCount(); ++i)
                row[q->columnName(i).toLower()] = q->value(i);
        }
    }
    auto field = [&](const QString& name) {
        auto it = row.find(name.toLower());
        return it == row.end() ? Value() : it->second;
    };
    auto number = [&](const char* name) { return int(field(QLatin1String(name)).toInt()); };
    auto flag = [&](const char* name) { return field(QLatin1String(name)).toBool(); };

    QFont body;
    if (found) {
        // A blank stored name leaves the grid's present name, which becomes the title line at the
        // end.
        const QString name = field("FLdgName").toText();
        if (!name.trimmed().isEmpty())
            ledger.setLedgerName(name);
        ledger.setWholeTextLineOnPage(flag("FWholeTextLine"));
        ledger.setTabExtBottom(flag("FTabExtBottom"));
        ledger.setFrozenCols(number("FFreezenCols"));
        ledger.setFixedCols(number("FFixedCols"));
        ledger.setColorPrint(flag("fColorPrint"));
        page.colorPrint = flag("fColorPrint");
        page.printPageNo = flag("fPrintPageNo");
        page.forcePage = flag("fForcePage");
        page.rerangePageNo = flag("fRerangePageNo");
        ledger.setLeftMargin(number("FLeftMargin"));
        ledger.setRightMargin(number("FRightMargin"));
        ledger.setTopMargin(number("FTopMargin"));
        ledger.setBottomMargin(number("FBottomMargin"));
        page.pageType = std::int16_t(number("FPageType"));
        page.pageWidth = std::int16_t(number("FPageWidth"));
        page.pageHeight = std::int16_t(number("FPageHeight"));
        page.orientation = std::int16_t(number("FPageOrient"));
        page.pageMode = std::int16_t(number("FPageMode"));
        body = MakeFont(field("FFontName").toText().trimmed().isEmpty() ? QStringLiteral("宋体")
                                                                         : field("FFontName").toText(),
                        field("fFontSize").toDouble(), flag("fFontBold"), flag("FFontItalic"));
    } else {
        ledger.setWholeTextLineOnPage(false);
        ledger.setTabExtBottom(false);
        // Without a stored row the caller's pageMode stands and is passed to the grid; it is not
        // reset like the paper settings below.
        ledger.setPageMode(page.pageMode);
        page.printPageNo = page.forcePage = page.rerangePageNo = true;
        page.pageType = page.pageWidth = page.pageHeight = 0;
        page.orientation = -1;
        ledger.setLeftMargin(kDefaultLedgerMargin);
        ledger.setRightMargin(kDefaultLedgerMargin);
        ledger.setTopMargin(kDefaultLedgerMargin);
        ledger.setBottomMargin(kDefaultLedgerMargin);
        body = MakeFont(QStringLiteral("宋体"), 9, false, false);
    }
    ApplyBodyFont(ledger, body);

    bool applied = false;
    if (found) {
        const QString head = field("FHeadFontName").toText();
        // A missing title size means 18, whereas a stored 0 would become 9 in MakeFont.
        ledger.setTextLineFont(1, MakeFont(head.trimmed().isEmpty() ? QStringLiteral("黑体") : head,
                                           field("FHeadFontSize").isMissing() ? 18 : field("FHeadFontSize").toDouble(),
                                           flag("FHeadFontBold"), flag("FHeadFontItalic")));
        // Widths are used only if the grid has no more columns than when they were saved: with
        // FCols 10, a grid of 8 takes them and a grid of 12 does not.
        if (ledger.cols() <= number("FCols")) {
            auto q = db.prepare(QStringLiteral("SELECT FCol, FColWidth, FColHidden FROM GLLdgCol WHERE FLdgID = ?"));
            if (q) {
                q->bind(1, id);
                while (auto has = q->next()) {
                    if (!*has)
                        break;
                    // FCol counts from 0 and the grid from 1. Rows beyond the grid's columns are
                    // skipped, as a wider layout may have left them.
                    const int c = int(q->getInt(0)) + 1;
                    if (c < 1 || c > ledger.cols())
                        continue;
                    const int width = int(q->getInt(1));
                    // SaveLedgerLayout stores -1 as the width of a hidden column. No width is set
                    // for it then, so the column keeps the one the grid had.
                    const bool hidden = width == -1 || q->getBool(2);
                    if (width >= 0)
                        ledger.setColWidth(c, width);
                    ledger.setColHidden(c, hidden);
                }
            }
            applied = true;
        }
    } else {
        QFont title = MakeFont(QStringLiteral("黑体"), 18, true, false);
        ledger.setTextLineFont(1, title);
    }
    // Must come after both branches, which fill in the flags it reads.
    ApplyPageNumbering(page, ledger);
    ledger.setTextLineText(1, ledger.ledgerName());
    return applied;
}

// Only the grid is changed; page keeps its rerangePageNo flag, so SaveLedgerPage writes it back as
// it was even while it has no effect.
void ApplyPageNumbering(const LedgerPageSettings& page, LedgerGrid& ledger) {
    ledger.setTextLineText(2, page.printPageNo ? QString::fromUtf8(kPageNumberLine) : QStringLiteral(" "));
    // Renumbering is offered only with page numbers and a page per summary
    // item; a stored flag left over from before does not apply alone.
    ledger.setRenumberPages(page.printPageNo && page.forcePage && page.rerangePageNo);
}

bool SaveLedgerPage(Db& db, const QString& id, const LedgerPageSettings& page,
                    const LedgerGrid& ledger) {
    const QFont body = ledger.bodyFont();
    const QFont head = ledger.textLineFont(1);
    // Bound by position: these values must stand in the same order as kPageColumns, so a new
    // column has to be added at the same place in both.
    const Params values = {
        page.pageMode, ledger.ledgerName(), ledger.wholeTextLineOnPage(), ledger.tabExtBottom(),
        page.printPageNo, page.forcePage, page.rerangePageNo, page.colorPrint,
        ledger.leftMargin(), ledger.rightMargin(), ledger.topMargin(), ledger.bottomMargin(),
        page.pageType, page.pageWidth, page.pageHeight, page.orientation,
        body.family(), body.pointSizeF(), body.bold(), body.italic(),
        head.family(), head.pointSizeF(), head.bold(), head.italic(),
        ledger.cols(), ledger.frozenCols(), ledger.fixedCols()};
    QStringList sets;
    for (const char* name : kPageColumns)
        sets << QLatin1String(name) + QStringLiteral(" = ?");
    // The id comes last, for the question mark in the WHERE clause after all the SET columns.
    Params update = values;
    update.push_back(id);

    WriteTransaction tx(db);
    if (!tx.active()) {
        ReportError(QStringLiteral("保存表格设置时发生错误。"));
        return false;
    }
    // The insert adds a bare row only when the id has none, and the update then fills it, so new
    // and known ledgers take the same path. A step that fails for good skips the rest, and a
    // failed commit also ends in the rollback.
    const bool ok =
        RunStep([&] {
            return db.exec(QStringLiteral("INSERT INTO GLLdgPage (FLdgID) SELECT ? WHERE NOT EXISTS "
                                          "(SELECT 1 FROM GLLdgPage WHERE FLdgID = ?)"),
                           {id, id}).ok();
        }) &&
        RunStep([&] {
            return db.exec(QStringLiteral("UPDATE GLLdgPage SET %1 WHERE FLdgID = ?").arg(sets.join(", ")),
                           update).ok();
        }) &&
        RunStep([&] { return tx.commit().ok(); });
    if (!ok)
        tx.rollback();
    return ok;
}

void SaveLedgerLayout(Db& db, const QString& id, const LedgerPageSettings& page,
                      const LedgerGrid& ledger) {
    // A ledger without an id has no key to store under, so nothing is written.
    if (id.trimmed().isEmpty())
        return;
    // This finishes its own transaction before the one for the columns begins.
    SaveLedgerPage(db, id, page, ledger);

    WriteTransaction tx(db);
    if (!tx.active()) {
        ReportError(QStringLiteral("保存表格设置时发生错误。"));
        return;
    }
    for (int c = 1; c <= ledger.cols(); ++c) {
        const bool hidden = ledger.colHidden(c);
        // The -1 replaces the real width, so the width of a hidden column is not stored.
        const int width = hidden ? -1 : ledger.colWidth(c);
        const bool ok =
            RunStep([&] {
                return db.exec(QStringLiteral("INSERT INTO GLLdgCol (FLdgID, FCol) SELECT ?, ? WHERE NOT EXISTS "
                                              "(SELECT 1 FROM GLLdgCol WHERE FLdgID = ? AND FCol = ?)"),
                               {id, c - 1, id, c - 1}).ok();
            }) &&
            RunStep([&] {
                return db.exec(QStringLiteral("UPDATE GLLdgCol SET FColWidth = ?, FColHidden = ? "
                                              "WHERE FLdgID = ? AND FCol = ?"),
                               {width, hidden, id, c - 1}).ok();
            });
        // One failed column undoes them all, so the table never holds a mix of old and new widths
        // from one save.
        if (!ok) {
            tx.rollback();
            return;
        }
    }
    if (!RunStep([&] { return tx.commit().ok(); }))
        tx.rollback();
}

void SetLedgerFont(LedgerGrid& ledger, const QString& name, float size, bool bold, bool italic,
                   bool rescale) {
    // The old width of "X" has to be measured before the new font replaces the old one.
    const double w0 = QFontMetricsF(ledger.bodyFont()).horizontalAdvance(QLatin1Char('X'));
    const QFont font = MakeFont(name, size, bold, italic);
    ApplyBodyFont(ledger, font);
    const double w1 = QFontMetricsF(font).horizontalAdvance(QLatin1Char('X'));
    // Equal "X" widths need no rescaling, and a zero old width would be a division by zero; both
    // only refresh the grid.
    if (w1 != w0 && rescale && w0 != 0) {
        for (int c = 1; c <= ledger.cols(); ++c) {
            const bool hidden = ledger.colHidden(c);
            // Scales by the ratio of the "X" widths and rounds to the nearest whole: 80 with "X"
            // going from 6 to 7 gives 93.33, stored as 93.
            ledger.setColWidth(c, int(ledger.colWidth(c) * w1 / w0 + 0.5));
            // Put back after the width is set, so that resizing cannot bring a hidden column into
            // view.
            ledger.setColHidden(c, hidden);
        }
    } else {
        ledger.refresh();
    }
}

// Starts from the current body font. False means nothing was changed, and RunLedgerCommand then
// saves nothing.
bool ChooseLedgerFont(LedgerGrid& ledger, bool rescale) {
    QFont font = ledger.bodyFont();
    if (!AskFont(font))
        return false;
    // Sizes above 72 are cut to 72; a negative one becomes 0, which MakeFont turns into 9.
    const double size = qBound(0.0, font.pointSizeF(), 72.0);
    SetLedgerFont(ledger, font.family(), float(size), font.bold(), font.italic(), rescale);
    return true;
}

bool ChooseTitleFont(LedgerGrid& ledger) {
    QFont font = ledger.textLineFont(1);
    if (!AskFont(font))
        return false;
    ledger.setTextLineFont(1, MakeFont(font.family(), qBound(0.0, font.pointSizeF(), 72.0),
                                       font.bold(), font.italic()));
    return true;
}

// Hands the previous chooser back so that the caller can reinstall it later. An empty function
// brings Qt's dialog back.
FontChooser InstallFontChooser(FontChooser chooser) {
    FontChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

}  // namespace qb::common
