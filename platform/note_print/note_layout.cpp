/*
 * Turns a NoteLayout into text with one object a line, and reads it back. The writer puts out the
 * magic word and version, the layout line, then the objects; it leaves out optional settings that
 * equal what the parser assumes for a missing key, so those omissions and the parser's fallbacks
 * must change together. The parser splits a line into pairs, takes them through Reader and stops
 * at the first refusal with its line number. The file functions add opening, a size limit and a
 * write that replaces the target only on success.
 */
#include "platform/note_print/note_layout.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace qb::note {

namespace {

// Makes a value that stays on one line and that SplitLine reads back unchanged. A line break must
// become backslash and n, because ParseNoteLayout cuts the text at line breaks before it looks at
// quotes. For example, the three characters a"b come out as "a\"b".
QString Quote(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + u'"';
}

QString Num(double v) {
    return QString::number(v, 'g', 12);
}

const char* AlignName(NoteAlign a) {
    switch (a) {
    case NoteAlign::Center: return "center";
    case NoteAlign::Right: return "right";
    default: return "left";
    }
}

// Each part starts with its own blank, so the result can be appended straight to an object's line,
// and an object with no style of its own adds nothing. What is left out here comes back through
// the parser's fallbacks: empty font, size 0, not bold, not italic, left.
QString StyleOf(const NoteObject& o) {
    QString s;
    if (!o.font.isEmpty())
        s += QStringLiteral(" font=") + Quote(o.font);
    if (o.size > 0)
        s += QStringLiteral(" size=") + Num(o.size);
    if (o.bold)
        s += QStringLiteral(" bold=1");
    if (o.italic)
        s += QStringLiteral(" italic=1");
    if (o.align != NoteAlign::Left)
        s += QStringLiteral(" align=") + QString::fromLatin1(AlignName(o.align));
    return s;
}

// One line split into its word and key=value pairs; quoted values keep their
// blanks.  False on an unterminated quote or a pair without "=".
bool SplitLine(const QString& line, QString& word, std::map<QString, QString>& pairs) {
    // The line is walked once with i as the only position; every access to line[i] is preceded by
    // a test against n.
    int i = 0;
    const int n = int(line.size());
    auto skipBlanks = [&] {
        while (i < n && line[i].isSpace())
            ++i;
    };
    skipBlanks();
    // The word keeps its case, unlike the keys below, so "Field" is not taken for "field". It is
    // appended to, so the caller must pass an empty string.
    while (i < n && !line[i].isSpace())
        word += line[i++];
    while (true) {
        skipBlanks();
        if (i >= n)
            return true;
        QString key;
        // A blank ends the key as well, so "x = 5" is refused: after "x" comes a blank where "="
        // is needed.
        while (i < n && line[i] != u'=' && !line[i].isSpace())
            key += line[i++];
        if (i >= n || line[i] != u'=' || key.isEmpty())
            return false;
        ++i;
        QString value;
        if (i < n && line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line[i++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                // The inverse of Quote: n after a backslash is a line break, and any other
                // character stands for itself. Reading both characters at once keeps an escaped
                // quote from closing the value. A backslash at the very end of the line is kept as
                // text, and the missing quote then fails the line.
                if (c == u'\\' && i < n) {
                    const QChar e = line[i++];
                    value += e == u'n' ? QChar(u'\n') : e;
                } else {
                    value += c;
                }
            }
            if (!closed)
                return false;
        } else {
            // An unquoted value runs to the next blank and may be empty, as in "font=".
            // Backslashes mean nothing here.
            while (i < n && !line[i].isSpace())
                value += line[i++];
        }
        // Keys are matched in lower case, so "X=5" sets x. When a key is given twice the later
        // value wins.
        pairs[key.toLower()] = value;
    }
}

// Typed access to the pairs of one line. A bad number does not stop the reading; it clears ok,
// which stays false, and the caller tests ok once after taking all its values. It holds a
// reference, so the map must outlive it.
struct Reader {
    std::map<QString, QString>& pairs;
    bool ok = true;
    double num(const char* key, double fallback) {
        const auto it = pairs.find(QString::fromLatin1(key));
        // A missing key is no error, which lets the writer leave settings out; only a value that
        // is there and cannot be used clears ok.
        if (it == pairs.end())
            return fallback;
        bool good = false;
        const double v = it->second.toDouble(&good);
        // "nan" and "inf" read as numbers but are no length or count.
        good = good && std::isfinite(v);
        if (!good)
            ok = false;
        return good ? v : fallback;
    }
    // Flags are numbers: 0 is false and any other finite number is true. A word such as "yes" is a
    // bad number and fails the line.
    bool flag(const char* key, bool fallback) { return num(key, fallback ? 1 : 0) != 0; }
    QString text(const char* key, const QString& fallback = QString()) {
        const auto it = pairs.find(QString::fromLatin1(key));
        return it == pairs.end() ? fallback : it->second;
    }
};

// The line number is filled in before the reason, so a percent mark quoted from the file inside
// the reason is not taken for a place marker.
Error Bad(int lineNo, const QString& why) {
    return Error::data(QStringLiteral("line %1: %2").arg(lineNo).arg(why));
}

// Negative positions are allowed down to the same distance, so the sign is dropped before the
// comparison.
bool WithinSheet(double v) {
    return std::fabs(v) <= kMaxNoteLength;
}

// Zero is allowed because on an object it means the sheet's default size.
bool UsableSize(double points) {
    return points >= 0 && points <= kMaxNoteFontSize;
}

}  // namespace

QString WriteNoteLayout(const NoteLayout& l) {
    QString out = QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kNoteLayoutMagic)).arg(kNoteLayoutVersion);
    out += QStringLiteral("layout name=%1 type=%2 paper=%3x%4 landscape=%5 rows=%6 pitch=%7 carry=%8 font=%9 size=%10\n")
               .arg(Quote(l.name), Quote(l.typeCode), Num(l.paperWidth), Num(l.paperHeight))
               .arg(l.landscape ? 1 : 0)
               .arg(l.detailRows)
               .arg(Num(l.rowPitch))
               .arg(l.carryForward ? 1 : 0)
               .arg(Quote(l.defaultFont), Num(l.defaultSize));
    for (const NoteObject& o : l.objects) {
        QString line;
        // Tested before the type, so a line is written as a line whatever its type says. The type
        // itself is not written; the parser gives every line the type Form.
        if (o.line) {
            line = QStringLiteral("line x=%1 y=%2 x2=%3 y2=%4").arg(Num(o.x), Num(o.y), Num(o.x2), Num(o.y2));
            if (o.dotted)
                line += QStringLiteral(" dotted=1");
        } else if (o.type == ObjectType::Field) {
            // The five values go in by one arg call, so a name containing "%2" is kept as it is
            // and not replaced by a coordinate.
            line = QStringLiteral("field name=%1 x=%2 y=%3 w=%4 h=%5")
                       .arg(Quote(o.name), Num(o.x), Num(o.y), Num(o.w), Num(o.h));
            line += StyleOf(o);
            if (!o.format.isEmpty())
                line += QStringLiteral(" format=") + Quote(o.format);
        } else {
            line = QStringLiteral("text value=%1 x=%2 y=%3 w=%4 h=%5")
                       .arg(Quote(o.text), Num(o.x), Num(o.y), Num(o.w), Num(o.h));
            line += StyleOf(o);
            // Fixed texts and form captions share the word "text"; only this mark tells them apart
            // when read back.
            if (o.type == ObjectType::Form)
                line += QStringLiteral(" form=1");
        }
        if (o.detail)
            line += QStringLiteral(" detail=1");
        // Written only when hidden, since the parser takes a missing key as visible.
        if (!o.printVisible)
            line += QStringLiteral(" visible=0");
        out += line + u'\n';
    }
    return out;
}

Result<NoteLayout> ParseNoteLayout(const QString& text) {
    QStringList lines = text.split(u'\n');
    if (lines.isEmpty())
        return Bad(1, QStringLiteral("empty file"));
    // Blanks around and between the two words do not matter. An empty text gives an empty list
    // here and is refused by the size test below, which also has to come before head[1] is
    // touched.
    const QStringList head = lines.front().trimmed().split(u' ', Qt::SkipEmptyParts);
    // A byte-order mark some editors put in front is not part of the word.
    QString magic = head.value(0);
    if (magic.startsWith(QChar(0xFEFF)))
        magic.remove(0, 1);
    if (head.size() != 2 || magic != QString::fromLatin1(kNoteLayoutMagic))
        return Bad(1, QStringLiteral("not a note layout"));
    bool good = false;
    const int version = head[1].toInt(&good);
    if (!good || version < 1 || version > kNoteLayoutVersion)
        return Bad(1, QStringLiteral("unsupported version %1").arg(head[1]));

    NoteLayout layout;
    bool seenLayout = false;
    // What a sheet lays out: the objects printed once and the detail objects
    // on every row.  Checked at each line that adds to it, so the refusal
    // names the line that goes beyond, and no sheet of millions of texts is
    // ever laid out.
    std::int64_t once = 0, perRow = 0;
    auto sheetObjects = [&] { return once + perRow * layout.detailRows; };
    // Starts after the first line. Messages use i + 1 because people count lines from 1; blank and
    // "#" lines are skipped but still counted.
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QString word;
        std::map<QString, QString> pairs;
        if (!SplitLine(line, word, pairs))
            return Bad(i + 1, QStringLiteral("cannot read \"%1\"").arg(line));
        // Keys that nothing below asks for are passed over without an error.
        Reader r{pairs};
        if (word == QLatin1String("layout")) {
            seenLayout = true;
            layout.name = r.text("name");
            layout.typeCode = r.text("type");
            const QStringList paper = r.text("paper").split(u'x');
            // Without a paper key there is just one empty part, and the default sheet stays.
            // Otherwise "2100x2970" gives a width of 2100 and a height of 2970.
            if (paper.size() == 2) {
                layout.paperWidth = paper[0].toDouble(&good);
                if (good)
                    layout.paperHeight = paper[1].toDouble(&good);
                // "nan" fails every comparison: ask for what a sheet is.
                if (!good || !(layout.paperWidth > 0 && layout.paperWidth <= kMaxNoteLength) ||
                    !(layout.paperHeight > 0 && layout.paperHeight <= kMaxNoteLength))
                    return Bad(i + 1, QStringLiteral("bad paper size"));
            }
            layout.landscape = r.flag("landscape", false);
            // The count is checked as read: a huge or broken number is not
            // turned into some other count.
            const double rows = r.num("rows", 1);
            // Whole numbers only: 2.5 is refused, while 1e3 is read as 1000. These tests come
            // before the conversion to int, which would be undefined for a number too large for
            // it.
            if (rows != std::floor(rows) || rows < 1 || rows > kMaxNoteDetailRows)
                return Bad(i + 1, QStringLiteral("detail rows %1 beyond what a sheet holds").arg(r.text("rows")));
            layout.detailRows = int(rows);
            layout.rowPitch = r.num("pitch", 50);
            // Every detail row lies on the sheet.
            const double sheet = std::max(layout.paperWidth, layout.paperHeight);
            // Measures the span from the first row to the last against the longer side, so it
            // holds for either orientation. On a 2970 sheet with pitch 50, 60 rows span 2950 and
            // pass, while 61 span 3000 and are refused. The pitch may be negative.
            if (!WithinSheet(layout.rowPitch) || (layout.detailRows - 1) * std::fabs(layout.rowPitch) > sheet)
                return Bad(i + 1, QStringLiteral("detail rows run off the sheet"));
            layout.carryForward = r.flag("carry", false);
            layout.defaultFont = r.text("font", layout.defaultFont);
            layout.defaultSize = r.num("size", layout.defaultSize);
            if (!UsableSize(layout.defaultSize))
                return Bad(i + 1, QStringLiteral("bad font size"));
            // The layout line may follow the objects. Those were counted with the row number known
            // until then, at first 1, so the total is taken again with the new one.
            if (sheetObjects() > kMaxNoteSheetObjects)
                return Bad(i + 1, QStringLiteral("%1 objects a sheet beyond the %2 a sheet holds")
                                      .arg(sheetObjects())
                                      .arg(kMaxNoteSheetObjects));
        } else if (word == QLatin1String("field") || word == QLatin1String("text") || word == QLatin1String("line")) {
            NoteObject o;
            o.x = r.num("x", 0);
            o.y = r.num("y", 0);
            o.detail = r.flag("detail", false);
            o.printVisible = r.flag("visible", true);
            if (word == QLatin1String("line")) {
                // Being of type Form, a detail line is drawn on all detail rows by layoutSheet,
                // not just on those that carry entries.
                o.type = ObjectType::Form;
                o.line = true;
                // A missing end coordinate repeats the start, so a line with only x2 is horizontal
                // and one with only y2 is vertical.
                o.x2 = r.num("x2", o.x);
                o.y2 = r.num("y2", o.y);
                o.dotted = r.flag("dotted", false);
            } else {
                o.w = r.num("w", 0);
                o.h = r.num("h", 0);
                o.font = r.text("font");
                o.size = r.num("size", 0);
                o.bold = r.flag("bold", false);
                o.italic = r.flag("italic", false);
                // A word other than center or right, or none, means left.
                const QString align = r.text("align").toLower();
                o.align = align == QLatin1String("center") ? NoteAlign::Center
                          : align == QLatin1String("right") ? NoteAlign::Right
                                                            : NoteAlign::Left;
                if (word == QLatin1String("field")) {
                    o.type = ObjectType::Field;
                    o.name = r.text("name");
                    o.format = r.text("format");
                    if (o.name.isEmpty())
                        return Bad(i + 1, QStringLiteral("field without a name"));
                } else {
                    o.type = r.flag("form", false) ? ObjectType::Form : ObjectType::Text;
                    o.text = r.text("value");
                }
            }
            // Lines leave w and h at 0 and boxes leave x2 and y2 at 0, so one test serves both.
            // After a bad number it is skipped, to let the message about the number come out
            // instead.
            if (r.ok && (!WithinSheet(o.x) || !WithinSheet(o.y) || !WithinSheet(o.x2) || !WithinSheet(o.y2) ||
                         !WithinSheet(o.w) || !WithinSheet(o.h)))
                return Bad(i + 1, QStringLiteral("a place or size beyond the sheet"));
            if (r.ok && !UsableSize(o.size))
                return Bad(i + 1, QStringLiteral("bad font size"));
            // Hidden objects count too, since setSelectedProperty can show them later. With 5
            // single objects and 1000 rows, 19 detail objects make 19005 and pass; 20 make 20005
            // and are refused.
            ++(o.detail ? perRow : once);
            if (sheetObjects() > kMaxNoteSheetObjects)
                return Bad(i + 1, QStringLiteral("%1 objects a sheet beyond the %2 a sheet holds")
                                      .arg(sheetObjects())
                                      .arg(kMaxNoteSheetObjects));
            layout.objects.push_back(std::move(o));
        } else {
            return Bad(i + 1, QStringLiteral("unknown object \"%1\"").arg(word));
        }
        // Tested last, after the object was added; that does no harm, as the whole layout is
        // dropped with the error.
        if (!r.ok)
            return Bad(i + 1, QStringLiteral("bad number in \"%1\"").arg(line));
    }
    if (!seenLayout)
        return Bad(2, QStringLiteral("no layout line"));
    return layout;
}

Result<NoteLayout> ReadNoteLayoutFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::data(QStringLiteral("cannot open %1").arg(path));
    // Layouts are small; a file far beyond any layout is not one of ours.
    if (file.size() > 8 * 1024 * 1024)
        return Error::data(QStringLiteral("%1 is too large for a layout").arg(path));
    const QByteArray bytes = file.readAll();
    return ParseNoteLayout(QString::fromUtf8(bytes));
}

Result<void> WriteNoteLayoutFile(const QString& path, const NoteLayout& layout) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error::data(QStringLiteral("cannot write %1").arg(path));
    // The result is not tested here: QSaveFile remembers a failed write and commit then returns
    // false. The data goes to a temporary file first, so on failure an existing layout keeps its
    // old content.
    file.write(WriteNoteLayout(layout).toUtf8());
    if (!file.commit())
        return Error::data(QStringLiteral("cannot write %1").arg(path));
    return {};
}

}  // namespace qb::note
