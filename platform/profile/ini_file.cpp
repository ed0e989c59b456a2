#include "platform/profile/ini_file.h"

#include "platform/profile/app_paths.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace qb {
namespace {

// What a profile read returns at most: the old callers passed a buffer of
// 256 bytes, the terminating NUL included.
constexpr int kReadLimitBytes = 255;

struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\n");
    bool bom = false;
    bool gbk = false;  // written back in GBK (exchange files of other programs)
};

QString resolve(const QString& file) {
    if (file.contains(u'/')) return file;
    return ConfigFolder() + file;
}

// A missing file is an empty one; nullopt when the file exists but cannot
// be read (a write must then not replace it with a partial copy).
std::optional<IniText> load(const QString& path) {
    IniText ini;
    QFile f(path);
    if (!f.exists()) return ini;
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom = true;
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // A file carried over from the old program is GBK; read it as such rather
    // than as replacement characters.  It is written back as UTF-8.
    if (utf8.hasError()) text = FromGbk(bytes);
    if (text.contains(QLatin1String("\r\n"))) ini.eol = QStringLiteral("\r\n");
    ini.lines = text.split(u'\n');
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty()) ini.lines.removeLast();
    for (QString& line : ini.lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return ini;
}

bool save(const QString& path, const IniText& ini) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    QByteArray bytes;
    if (ini.bom && !ini.gbk) bytes = "\xEF\xBB\xBF";
    for (const QString& line : ini.lines) bytes += ini.gbk ? ToGbk(line + ini.eol) : (line + ini.eol).toUtf8();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<QString> sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

struct KeyLine {
    QString key;
    QString value;
};

std::optional<KeyLine> keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'[')) return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    KeyLine k{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
    if (k.key.isEmpty()) return std::nullopt;
    return k;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Line range [begin, end) of the body of the first section of that name;
// begin is -1 when the section is missing.
struct Range {
    qsizetype header = -1, begin = -1, end = -1;
};

Range findSection(const QStringList& lines, const QString& section, qsizetype from = 0) {
    Range r;
    for (qsizetype i = from; i < lines.size(); ++i) {
        const auto name = sectionOf(lines.at(i));
        if (!name) continue;
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (same(*name, section)) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    if (r.begin >= 0) r.end = lines.size();
    return r;
}

std::optional<QString> readValue(const QString& file, const QString& section, const QString& key) {
    if (section.isEmpty() || key.isEmpty()) return std::nullopt;
    const auto ini = load(resolve(file));
    if (!ini) return std::nullopt;
    const Range r = findSection(ini->lines, section.trimmed());
    for (qsizetype i = r.begin; i >= 0 && i < r.end; ++i) {
        const auto k = keyOf(ini->lines.at(i));
        if (!k || !same(k->key, key.trimmed())) continue;
        QString v = k->value;
        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

bool hasLineBreak(const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); }

}  // namespace

QString ReadProfileValue(const QString& file, const QString& section, const QString& key,
                         const QString& defaultValue) {
    return readValue(file, section, key).value_or(defaultValue);
}

QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& defaultValue) {
    return LeftBytes(ReadProfileValue(file, section, key, defaultValue), kReadLimitBytes);
}

namespace {

bool writeValue(const QString& file, const QString& section, const QString& key, const QString& value, bool gbk);

}  // namespace

bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value) {
    return writeValue(file, section, key, value, false);
}

bool WriteProfileStringGbk(const QString& file, const QString& section, const QString& key,
                           const QString& value) {
    return writeValue(file, section, key, value, true);
}

namespace {

bool writeValue(const QString& file, const QString& section, const QString& key, const QString& value, bool gbk) {
    if (value.isEmpty() && !gbk) return DeleteProfileKey(file, section, key);
    const QString s = section.trimmed(), k = key.trimmed();
    // What could not be read back as written is refused, not half-written.
    if (s.isEmpty() || k.isEmpty() || s.contains(u']') || k.contains(u'=') || k.startsWith(u';')
        || k.startsWith(u'[') || hasLineBreak(s) || hasLineBreak(k) || hasLineBreak(value))
        return false;
    const QString path = resolve(file);
    auto ini = load(path);
    if (!ini) return false;
    if (gbk) {
        if (ini->lines.isEmpty()) ini->eol = QStringLiteral("\r\n");
        ini->gbk = true;
        ini->bom = false;
    }
    const QString line = k + u'=' + value;
    const Range r = findSection(ini->lines, s);
    if (value.isEmpty()) {
        // The key goes; the rest of the file keeps its GBK form.
        if (r.begin < 0) return QFileInfo::exists(path) ? save(path, *ini) : true;
        for (qsizetype i = r.begin; i < r.end; ++i) {
            const auto found = keyOf(ini->lines.at(i));
            if (found && same(found->key, k)) {
                ini->lines.removeAt(i);
                break;
            }
        }
        return save(path, *ini);
    }
    if (r.begin < 0) {
        ini->lines << u'[' + s + u']' << line;
        return save(path, *ini);
    }
    qsizetype insertAt = r.begin;
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const auto found = keyOf(ini->lines.at(i));
        if (!found) continue;
        if (same(found->key, k)) {
            if (ini->lines.at(i) == line) return true;
            ini->lines[i] = line;
            return save(path, *ini);
        }
        insertAt = i + 1;  // after the section's last key, before trailing blanks
    }
    ini->lines.insert(insertAt, line);
    return save(path, *ini);
}

}  // namespace

bool DeleteProfileKey(const QString& file, const QString& section, const QString& key) {
    const QString path = resolve(file);
    auto ini = load(path);
    if (!ini) return false;
    const Range r = findSection(ini->lines, section.trimmed());
    if (r.begin < 0) return true;
    // Every line of the key in that section goes, so that no second copy
    // shows up in its place.
    qsizetype removed = 0;
    for (qsizetype i = r.end - 1; i >= r.begin; --i) {
        const auto k = keyOf(ini->lines.at(i));
        if (k && same(k->key, key.trimmed())) {
            ini->lines.removeAt(i);
            ++removed;
        }
    }
    return removed == 0 || save(path, *ini);
}

bool DeleteProfileSection(const QString& file, const QString& section) {
    const QString path = resolve(file);
    auto ini = load(path);
    if (!ini) return false;
    bool changed = false;
    // Every section of that name goes, for the same reason as above; the
    // comments inside it go with it.
    for (Range r = findSection(ini->lines, section.trimmed()); r.begin >= 0;
         r = findSection(ini->lines, section.trimmed(), r.header)) {
        ini->lines.remove(r.header, r.end - r.header);
        changed = true;
    }
    return !changed || save(path, *ini);
}

QStringList ProfileSections(const QString& file) {
    QStringList names;
    const auto ini = load(resolve(file));
    if (!ini) return names;
    for (const QString& line : ini->lines) {
        const auto name = sectionOf(line);
        if (name && !names.contains(*name, Qt::CaseInsensitive)) names << *name;
    }
    return names;
}

QStringList ProfileKeys(const QString& file, const QString& section) {
    QStringList keys;
    const auto ini = load(resolve(file));
    if (!ini) return keys;
    const Range r = findSection(ini->lines, section.trimmed());
    for (qsizetype i = r.begin; i >= 0 && i < r.end; ++i) {
        const auto k = keyOf(ini->lines.at(i));
        if (k && !keys.contains(k->key, Qt::CaseInsensitive)) keys << k->key;
    }
    return keys;
}

}  // namespace qb
