/*
 * Keeps a printer setting per window in a database table and carries it between there, the print
 * engine and the set-up dialog; the second half records lines, boxes and texts on a laid-out page.
 * Loading makes the stored bytes the engine's current setting, while saving lets the user edit
 * them first and writes only an accepted result. The drawing helpers share a PageDc, whose current
 * point, font and alignment steer them; without a page they record nothing.
 */
#include "common/print_settings.h"

#include "common/messages.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace qb::common {

namespace {

// Borrowed, not owned: it has to be set back to nullptr before its Db is destroyed, because the
// functions below test only for null.
Db* g_printDb = nullptr;

}  // namespace

Result<std::unique_ptr<Db>> OpenPrintConfigDb(const QString& path) {
    auto db = Db::open(path, Db::Options{Db::Mode::Create});
    if (!db)
        return db.error();
    // The ON CONFLICT clause in SaveFormPrintSettings depends on this primary key. NOCASE makes
    // keys that differ only in the case of ASCII letters share one row.
    if (!(*db)->tableExists("GLPrnFmt")) {
        if (auto r = (*db)->execScript(QStringLiteral(
                "CREATE TABLE GLPrnFmt (FFrmName TEXT(255) COLLATE NOCASE NOT NULL, FPrintSetting BLOB, "
                "CONSTRAINT PrimaryKey PRIMARY KEY (FFrmName))"));
            !r)
            return r.error();
    }
    return db;
}

Db* PrintConfigDb() { return g_printDb; }
void SetPrintConfigDb(Db* db) { g_printDb = db; }

void LoadFormPrintSettings(const QString& windowKey) {
    if (!g_printDb) {
        ShowInfo(QStringLiteral("加载打印设置出错!请重试。"));
        return;
    }
    auto value = g_printDb->scalar(QStringLiteral("SELECT FPrintSetting FROM GLPrnFmt WHERE FFrmName = ?"),
                                   {windowKey});
    if (!value) {
        ShowInfo(QStringLiteral("加载打印设置出错!请重试。"));
        return;
    }
    if (!value->isMissing())
        ApplyPrintSetting(value->toBlob());
}

void SaveFormPrintSettings(const QString& windowKey) {
    if (!g_printDb) {
        ShowInfo(QStringLiteral("打印设置出错!请重试。"));
        return;
    }
    auto stored = g_printDb->scalar(QStringLiteral("SELECT FPrintSetting FROM GLPrnFmt WHERE FFrmName = ?"),
                                    {windowKey});
    if (!stored) {
        ShowInfo(QStringLiteral("打印设置出错!请重试。"));
        return;
    }
    // A window without a stored setting passes a null array on, so the dialog opens on whatever
    // setting the engine holds at that moment.
    QByteArray setting = stored->isMissing() ? QByteArray() : stored->toBlob();
    if (EditPrintSetting(setting) != 1)
        return;
    auto r = g_printDb->exec(QStringLiteral("INSERT INTO GLPrnFmt (FFrmName, FPrintSetting) VALUES (?, ?) "
                                            "ON CONFLICT (FFrmName) DO UPDATE SET FPrintSetting = excluded.FPrintSetting"),
                             {windowKey, Value(setting)});
    if (!r)
        ShowInfo(QStringLiteral("打印设置出错!请重试。"));
}

// Null, not merely empty, means that there is nothing to apply first. Any result other than 1 also
// wipes the caller's bytes, so a caller that still needs the old setting must keep a copy.
int EditPrintSetting(QByteArray& setting) {
    if (!setting.isNull())
        ApplyPrintSetting(setting);
    const int result = ShowPrintSetupDialog();
    if (result == 1)
        setting = CurrentPrintSetting();
    else
        setting = QByteArray();
    return result;
}

bool ApplyPrintSetting(const QByteArray& setting) {
    SetCurrentPrintSetting(setting);
    return true;
}

int GetPrintSetting(QByteArray& setting) {
    setting = CurrentPrintSetting();
    return 0;
}

int ShowPrintSetupDialog(void*) { return RunPrinterSetupDialog(); }

void ShowPrinterSetup() { RunPrinterSetupDialog(); }

void MoveToTwips(PageDc& dc, float x, float y) {
    dc.x = x;
    dc.y = y;
}

void DrawLineToTwips(PageDc& dc, float x, float y) {
    // Without a page no line is recorded, yet the current point still moves below, so a chain of
    // calls keeps its position.
    if (dc.page)
        (dc.dotted ? dc.page->dottedLines : dc.page->lines).emplace_back(dc.x, dc.y, x, y);
    dc.x = x;
    dc.y = y;
}

void DrawRectTwips(PageDc& dc, float x1, float y1, float x2, float y2) {
    if (!dc.page)
        return;
    LedgerPageBox box;
    // Normalizing lets the two corners come in any order; otherwise a swapped pair would give a
    // negative width or height.
    box.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    dc.page->boxes.push_back(box);
}

void DrawTextTwips(PageDc& dc, float x, float y, const QString& text, int length) {
    if (!dc.page)
        return;
    // The length counts GBK bytes, not characters: 4 covers four ASCII letters but only two
    // Chinese characters.
    const QString shown = length < 0 ? text : LeftBytes(text, length);
    if (shown.isEmpty())
        return;
    const QFontMetricsF metrics(TwipFont(dc.font));
    // A little room on the open side, so that a printer's rounding of the
    // glyph advances never clips the last character.
    const double width = metrics.horizontalAdvance(shown) * 1.02 + 1;
    const double height = metrics.height();
    double left = x;
    int align = Qt::AlignLeft;
    // x is the middle, the right end or the left end of the text. With x = 5000 and a width of
    // 1021, right-aligned text spans 3979 to 5000 and left-aligned text 5000 to 6021.
    if (dc.align & Qt::AlignHCenter) {
        left = x - width / 2;
        align = Qt::AlignHCenter;
    } else if (dc.align & Qt::AlignRight) {
        left = x - width;
        align = Qt::AlignRight;
    }
    LedgerPageText t;
    t.rect = QRectF(left, y, width, height);
    t.text = shown;
    t.font = dc.font;
    t.align = align | Qt::AlignTop;
    dc.page->texts.push_back(std::move(t));
}

namespace {

// The lines of the text at most `width` wide (a character that is wider
// than the width alone takes a line of its own).
QStringList WrapLines(const QString& text, const QFontMetricsF& metrics, double width, bool wrap) {
    if (!wrap)
        return {text};
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two QChars; they are measured and moved
        // together, since a break between them would leave two invalid halves.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        if (ch == QLatin1String("\n")) {
            lines << line;
            line.clear();
            continue;
        }
        // The test for an empty line lets an over-wide character in, so every line takes at least
        // one. Five characters, each 100 wide, in a width of 250 give lines of 2, 2 and 1.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + ch) > width) {
            lines << line;
            line.clear();
            if (ch == QLatin1String(" "))
                continue;  // a blank at a break is not carried over
        }
        line += ch;
    }
    // Empty text still gives one empty line, but a line feed at the very end adds no blank line
    // after it.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

}  // namespace

int DrawTextInCell(PageDc& dc, const QRectF& cell, const QString& text, int align, bool wrap) {
    if (!dc.page || text.trimmed().isEmpty() || cell.width() <= 0 || cell.height() <= 0)
        return 0;
    QFont font = dc.font;
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    QStringList lines;
    double lineHeight = 0;
    bool fits = false;
    // From the selected size down in half points until the text fits.
    for (double points = size; !fits; points -= 0.5) {
        // The last try is held at the smallest size exactly: from 9.2 points the tries run 9.2,
        // 8.7 and so on to 6.2, then 5.7 is lifted to 6.0. The loop ends there whether or not the
        // text fits.
        if (points < kSmallestCellFontPoints)
            points = kSmallestCellFontPoints;
        font.setPointSizeF(points);
        const QFontMetricsF metrics(TwipFont(font));
        // A line's room: the font's height and a tenth more, since the ink
        // of Chinese glyphs can reach past the font's ascent and descent.
        lineHeight = metrics.height() * 1.1;
        // Rounded down, so only whole lines count: a height of 500 with lines of 220 has room for
        // 2. A very low cell gives 0, which no text fits.
        const int room = int(cell.height() / lineHeight);
        lines = WrapLines(text, metrics, cell.width(), wrap);
        bool wide = false;
        for (const QString& line : lines)
            wide = wide || metrics.horizontalAdvance(line) > cell.width();
        fits = !wide && lines.size() <= room;
        if (fits || points <= kSmallestCellFontPoints) {
            if (!fits) {
                // The smallest size still does not hold it: what fits is
                // kept (one line at least), the rest cut with an ellipsis.
                const int kept = wrap ? qMax(1, room) : 1;
                // All the text from the last kept line on is joined before it is shortened, so
                // that line is filled up to the ellipsis. With 4 lines and room for 2, the first
                // stays and the other three become the second.
                QString rest = lines.mid(kept - 1).join(QString());
                lines = lines.mid(0, kept - 1);
                lines << metrics.elidedText(rest, Qt::ElideRight, cell.width());
            }
            break;
        }
    }
    // Two lines of 220 in a height of 500 start 30 below the cell's top. Lines taller than the
    // cell start at its top, not above it.
    const double top = cell.top() + qMax(0.0, (cell.height() - lines.size() * lineHeight) / 2);
    int across = Qt::AlignLeft;
    if (align & Qt::AlignHCenter)
        across = Qt::AlignHCenter;
    else if (align & Qt::AlignRight)
        across = Qt::AlignRight;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        LedgerPageText t;
        t.rect = QRectF(cell.left(), top + double(k) * lineHeight, cell.width(), lineHeight);
        t.text = lines.at(k);
        t.font = font;
        t.align = across | Qt::AlignVCenter;
        dc.page->texts.push_back(std::move(t));
    }
    return int(lines.size());
}

std::int32_t MeasureTextTwips(PageDc& dc, const QString& text, int length) {
    const QString shown = length < 0 ? text : LeftBytes(text, length);
    const QFontMetricsF metrics(TwipFont(dc.font));
    // Width and height share one 32-bit result, so each is held to its own half; the height's
    // lower limit of 0x7FFF keeps the sum from overflowing. A width of 1440 and a height of 240
    // give 1440 + 15728640 = 15730080.
    const int w = std::clamp(int(std::lround(metrics.horizontalAdvance(shown))), 0, 0xFFFF);
    const int h = std::clamp(int(std::lround(metrics.height())), 0, 0x7FFF);
    return std::int32_t(w + h * 65536);
}

}  // namespace qb::common
