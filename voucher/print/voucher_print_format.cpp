/*
 * Moves voucher print formats between the GLPrnFormat table and a print job, and sets the job's
 * fonts. A loaded row goes through ReadFormat into a PrintFormat, whose sums give the width and
 * height that ApplyPrintColumnLayout stores for one voucher. Fonts come from two sources: GLFont
 * fills in missing names, while the INI section overrides name, size and style. Two further
 * routines write to the table, one adding a first default format and one completing the receipt
 * widths of the default.
 */
#include "voucher/print/voucher_print_format.h"

#include "common/ledger_headers.h"
#include "common/text_helpers.h"
#include "db/ini_settings.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <algorithm>
#include <cmath>

namespace qb::voucher {

// Shared by the whole program. ReceiptPrintMode makes ApplyPrintColumnLayout use the receipt
// widths in place of the standard ones.
bool ReceiptPrintMode = false;
int ReceiptTickCount = 0;
bool PrintAsReceipt = false;

namespace {

// A column the table lacks reads as 0, just like a null, so a row with fewer columns still loads.
int IntOf(const Query& q, const QString& column) {
    const int col = q.columnIndex(column);
    if (col < 0 || q.isNull(col))
        return 0;
    // Going through double accepts fractional values and cuts them toward zero: 1439.7 gives 1439.
    return int(q.value(col).toDouble());
}

// Tells a blank value from a stored 0, which IntOf cannot do.
bool IsSet(const Query& q, const QString& column) {
    const int col = q.columnIndex(column);
    return col >= 0 && !q.isNull(col) && !q.getText(col).trimmed().isEmpty();
}

// Reads by column name, so neither the column order nor an extra leading rowid in the query
// matters.
PrintFormat ReadFormat(const Query& q) {
    PrintFormat f;
    f.FNote = IntOf(q, "FNote");
    f.fType = IntOf(q, "fType");
    f.FID = IntOf(q, "FID");
    if (const int col = q.columnIndex("FName"); col >= 0)
        f.FName = q.getText(col);
    f.FDefaultID = IntOf(q, "FDefaultID");
    f.FUnit = IntOf(q, "FUnit");
    // Array positions run one behind the column numbers here: FW[0] holds FW1. The FH columns
    // start at FH0, so there position and number agree.
    for (int k = 0; k < 7; ++k)
        f.FW[std::size_t(k)] = IntOf(q, QStringLiteral("FW%1").arg(k + 1));
    for (int k = 0; k < 4; ++k) {
        f.fww[std::size_t(k)] = IntOf(q, QStringLiteral("fww%1").arg(k + 1));
        f.fwwSet[std::size_t(k)] = IsSet(q, QStringLiteral("fww%1").arg(k + 1));
    }
    f.FLeftMargin = IntOf(q, "FLeftMargin");
    f.FRightMargin = IntOf(q, "FRightMargin");
    f.FTopMargin = IntOf(q, "FTopMargin");
    f.FBottomMargin = IntOf(q, "FBottomMargin");
    f.FHLine = IntOf(q, "FHLine");
    f.FLinesPerNote = IntOf(q, "FLinesPerNote");
    for (int k = 0; k < 9; ++k)
        f.FH[std::size_t(k)] = IntOf(q, QStringLiteral("FH%1").arg(k));
    f.FEntryBorder = IntOf(q, "FEntryBorder");
    f.FFrameBorder = IntOf(q, "FFrameBorder");
    f.FPrintQty = IntOf(q, "FPrintQty");
    f.FPrintFcy = IntOf(q, "FPrintFcy");
    // A blank level stays nullopt rather than turning into level 0.
    if (IsSet(q, "FPrnAcctLevel"))
        f.FPrnAcctLevel = IntOf(q, "FPrnAcctLevel");
    if (const int col = q.columnIndex("FIncludeObj"); col >= 0 && !q.isNull(col))
        f.FIncludeObj = q.value(col).toBool();
    return f;
}

// Accepts "-1" as true, the numeric form of True in Visual Basic. Other text, such as "yes" or an
// empty string, gives the fallback.
bool ReadBool(const QString& text, bool fallback) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
        t == QLatin1String("-1"))
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    return fallback;
}

// One font of the INI section: keys of name, size, bold and italic.
void ReadIniFont(PrintFont& font, const char* nameKey, const char* sizeKey, const char* boldKey,
                 const char* italicKey, const char* boldDefault) {
    const QString section = QString::fromUtf8("凭证设置");
    font.name = db::ReadStdIni(section, QString::fromUtf8(nameKey), font.name);
    bool ok = false;
    // The font's current size serves as the default. Text that does not parse as a number leaves
    // the size alone.
    const double size = db::ReadStdIni(section, QString::fromUtf8(sizeKey), QString::number(font.size)).toDouble(&ok);
    if (ok)
        font.size = size;
    // Two defaults apply: a missing key takes the given "1" or "0", while a value that cannot be
    // read as a boolean keeps the font's present setting.
    font.bold = ReadBool(db::ReadStdIni(section, QString::fromUtf8(boldKey), QString::fromUtf8(boldDefault)), font.bold);
    font.italic = ReadBool(db::ReadStdIni(section, QString::fromUtf8(italicKey), QStringLiteral("0")), font.italic);
}

// Returns a null string when there is no row and an empty one when the row's name is null.
QString FontRow(Db& db, const QString& key) {
    auto v = db.scalar(QStringLiteral("SELECT FFontName FROM GLFont WHERE FKey = ?"), {key});
    if (!v || v->isMissing())
        return QString();
    return v->isNull() ? QStringLiteral("") : v->toText();
}

bool HasFontRow(Db& db, const QString& key) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLFont WHERE FKey = ?"), {key});
    return v && !v->isMissing();
}

// The existence of a row decides, not its content: a row for `key` with an empty name still wins
// over "[Default]".
QString FallbackFont(Db& db, const QString& key) {
    if (HasFontRow(db, key))
        return FontRow(db, key).trimmed();
    if (HasFontRow(db, QStringLiteral("[Default]")))
        return FontRow(db, QStringLiteral("[Default]")).trimmed();
    return QString();
}

}  // namespace

Result<void> InsertDefaultVoucherFormat(Db& db) {
    // Counting first makes repeated calls harmless: a second one succeeds without writing.
    auto there = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLPrnFormat WHERE FNote = 0 AND fType = -1"));
    if (!there)
        return there.error();
    if (there->toInt() > 0)
        return {};
    // What the editor shows (inches, three decimals) times 1440, as it stores.
    const auto stored = [](double inches) { return std::int64_t(std::llround(std::round(inches * 1000) / 1000 * 1440)); };
    // The values must be pushed in the order of the statement's placeholders: name, seven widths,
    // four margins, row height, entry rows, 14 in all.
    Params values{QString::fromUtf8("新增格式")};
    // The trip through inches can shift a width slightly: 800 twips is 0.556 inch with three
    // decimals, which is stored as 801.
    for (int w : kDefaultVoucherWidths)
        values.push_back(stored(w / 1440.0));
    for (double m : kDefaultVoucherMargins)
        values.push_back(stored(m));
    // 0.3125 inch rounds to 0.313 and is stored as 451 twips, not 450.
    values.push_back(stored(kDefaultVoucherRowHeight));
    // A count of rows, not a length, so it is not converted.
    values.push_back(kDefaultVoucherEntryRows);
    // FID and FDefaultID are both 1, so the row names itself as the default. The two 2s make the
    // quantity and currency columns appear on every voucher.
    auto inserted = db.exec(QStringLiteral("INSERT INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, "
                                  "FW1, FW2, FW3, FW4, FW5, FW6, FW7, "
                                  "FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, "
                                  "FH0, FH1, FH2, FH3, FH4, FH5, FH6, FH7, FH8, FEntryBorder, FFrameBorder, "
                                  "FPrintQty, FPrintFcy, FPrintCata, FCataID) "
                                  "VALUES (0, -1, 1, ?, 1, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "360, 360, 720, 360, 0, 0, 0, 0, 0, 50, 30, 2, 2, 0, -1)"),
                   values);
    if (!inserted)
        return inserted.error();
    return {};
}

int PrintFormat::standardWidth() const {
    int sum = 0;
    for (int w : FW)
        sum += w;
    return sum;
}

int PrintFormat::receiptWidth() const {
    int sum = 0;
    for (int w : fww)
        sum += w;
    return sum;
}

// With FH0 to FH3 of 360, 360, 720 and 360, five lines and a row height of 450, this gives 360 +
// 3150 + 1440 = 4950 twips.
int PrintFormat::voucherHeight() const {
    return FH[0] + (FLinesPerNote + 2) * FHLine + FH[1] + FH[2] + FH[3];
}

std::optional<PrintFormat> LoadPrintFormat(Db& db, int kind, int type, int id) {
    auto q = db.prepare(QStringLiteral("SELECT * FROM GLPrnFormat WHERE FNote = ? AND fType = ? AND FID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, kind).bind(2, type).bind(3, id);
    // A failed read is treated like a missing row.
    if (!q->next().valueOr(false))
        return std::nullopt;
    return ReadFormat(*q);
}

std::optional<PrintFormat> LoadDefaultVoucherFormat(Db& db) {
    if (!db.columnExists("GLPrnFormat", "FDefaultID") || !db.columnExists("GLPrnFormat", "FNote"))
        return std::nullopt;
    // The row with the lowest FID only names the default and need not be it: if FID 1 holds
    // FDefaultID 3, the format with FID 3 is loaded, and if that row is missing the result is
    // nullopt.
    auto id = db.scalar(QStringLiteral("SELECT FDefaultID FROM GLPrnFormat WHERE FNote = 0 AND fType = -1 "
                                       "ORDER BY FID LIMIT 1"));
    if (!id || id->isMissing() || id->isNull())
        return std::nullopt;
    return LoadPrintFormat(db, 0, -1, int(id->toInt()));
}

void ApplyPrintColumnLayout(VoucherPrintJob& job, const PrintFormat& format, int i) {
    // An index outside the job is ignored without an error.
    if (i < 0 || i >= job.voucherCount())
        return;
    auto& v = job.voucher(i);
    v.width = ReceiptPrintMode ? format.receiptWidth() : format.standardWidth();
    v.height = format.voucherHeight();
    ApplyPrintMargins(job, format, i);
    v.printCopies = false;
}

void ApplyPrintMargins(VoucherPrintJob& job, const PrintFormat& format, int i) {
    if (i < 0 || i >= job.voucherCount())
        return;
    auto& v = job.voucher(i);
    v.leftMargin = format.FLeftMargin;
    v.topMargin = format.FTopMargin;
    v.rightMargin = format.FRightMargin;
    v.bottomMargin = format.FBottomMargin;
    v.linesPerPage = format.FLinesPerNote;
}

// Only the title and body names are filled; the header and amount fonts are left alone. Without a
// GLFont table nothing changes.
void ApplyDefaultPrintFonts(Db& db, VoucherPrintJob& job, const QString& key) {
    if (!db.tableExists("GLFont"))
        return;
    if (common::IsBlank(job.TitleFont.name))
        job.TitleFont.name = FallbackFont(db, QStringLiteral("[Header]"));
    if (common::IsBlank(job.BodyFont.name))
        job.BodyFont.name = FallbackFont(db, key);
}

// Each font's current name and size are passed as defaults, so names set earlier by
// ApplyDefaultPrintFonts survive when the INI has none.
void ApplyIniPrintFonts(VoucherPrintJob& job) {
    ReadIniFont(job.TitleFont, "标题字体名称", "标题字体大小", "标题是否粗体", "标题是否斜体", "1");
    ReadIniFont(job.HeaderFont, "表头字体名称", "表头字体大小", "表头是否粗体", "表头是否斜体", "1");
    ReadIniFont(job.BodyFont, "字体名称", "字体大小", "是否粗体", "是否斜体", "0");
    ReadIniFont(job.AmountFont, "金额字体名称", "金额字体大小", "金额是否粗体", "金额是否斜体", "0");
}

// Stays text because PriceText compares it with "-1", which prints the price in general number
// form, before reading it as a count.
QString UnitPriceDecimals() {
    return GetSetting(QString::fromUtf8(common::kPrintSettingsApp), QStringLiteral("PrintFormat"),
                      QStringLiteral("QNumber"), QStringLiteral("2"));
}

Result<void> FillMissingReceiptWidths(Db& db) {
    // The format that prints: the voucher kind's default, never whatever
    // row happens to come first (another kind's, or a format not in use).
    if (!db.columnExists("GLPrnFormat", "FDefaultID") || !db.columnExists("GLPrnFormat", "FNote"))
        return {};
    auto id = db.scalar(QStringLiteral("SELECT FDefaultID FROM GLPrnFormat WHERE FNote = 0 AND fType = -1 "
                                       "ORDER BY FID LIMIT 1"));
    if (!id)
        return id.error();
    if (id->isMissing() || id->isNull())
        return {};
    // rowid is selected first so that it can be read as column 0 below and identify the row for
    // the update.
    auto q = db.prepare(QStringLiteral("SELECT rowid, * FROM GLPrnFormat WHERE FNote = 0 AND fType = -1 AND FID = ?"));
    if (!q)
        return q.error();
    q->bind(1, int(id->toInt()));
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return {};
    const PrintFormat f = ReadFormat(*q);
    // The four widths are treated as one set: a single blank one causes all four to be rewritten,
    // while a stored 0 counts as filled.
    if (f.fwwSet[0] && f.fwwSet[1] && f.fwwSet[2] && f.fwwSet[3])
        return {};
    const std::int64_t row = q->getInt(0);
    // A 16-bit column: an oversized sum is held at its largest value.
    const int middle = std::min((f.FW[1] + f.FW[2] + f.FW[3] + f.FW[4] + f.FW[5]) / 2, 32767);
    // Widths of 1400, 2400, 800, 1400, 1200, 1400 and 1400 have a middle sum of 7200 and give
    // 1400, 3600, 3600 and 1400, the same total of 10000. An odd middle sum loses one twip.
    auto r = db.exec(QStringLiteral("UPDATE GLPrnFormat SET fww1 = ?, fww2 = ?, fww3 = ?, fww4 = ? WHERE rowid = ?"),
                     {f.FW[0], middle, middle, f.FW[6], qint64(row)});
    if (!r)
        return r.error();
    return {};
}

}  // namespace qb::voucher
