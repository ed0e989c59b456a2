/*
 * Reads INI-like profile files into lookup tables and turns the pack's list into components with
 * their files. The SetupList constructor loads both profiles once, so later lookups go to memory
 * and do not see changes on disk. LoadComponents then walks the numbered component rows, LoadData
 * walks the file rows for each component it keeps, and ResolveTargetPath turns a row's flag into a
 * folder. The last two call back into the same SetupList for rows and product paths.
 */
#include "setup/setup_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cmath>
#include <iconv.h>

namespace setup {
namespace {

constexpr qsizetype kValueLimitBytes = 254;

// GBK bytes to text through the C library's converter; bytes it cannot
// read become U+FFFD.
QString fromGbk(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QString();
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    // Without a converter each byte becomes one Latin-1 character, so plain ASCII names and keys
    // still match.
    if (cd == iconv_t(-1)) return QString::fromLatin1(bytes);
    QString out;
    // One input byte yields at most two bytes of UTF-16, so this buffer cannot fill up; iconv
    // stops early only at bytes it cannot convert or at a character cut off at the end.
    QByteArray buffer(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char* o = buffer.data();
        size_t outLeft = size_t(buffer.size());
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.constData()),
                                  (buffer.size() - qsizetype(outLeft)) / 2);
        // iconv leaves `in` at the offending byte. Skipping one byte there makes inLeft shrink on
        // every failure, so the loop ends.
        if (r == size_t(-1) && inLeft > 0) {
            out += QChar(QChar::ReplacementCharacter);
            ++in;
            --inLeft;
            // The call with null buffers puts the converter back into its initial state before it
            // goes on behind the bad byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// The first `limit` bytes of a GBK value without splitting a double-byte
// character.
QByteArray cutGbk(const QByteArray& value, qsizetype limit) {
    if (value.size() <= limit) return value;
    qsizetype i = 0;
    while (i < value.size()) {
        // A byte from 0x81 up takes its successor along as a pair; as the very last byte it counts
        // alone. With 201 single bytes followed by pairs and a limit of 254, the scan stops at
        // 253, because one more pair would reach 255.
        const qsizetype width = (static_cast<unsigned char>(value.at(i)) >= 0x81 && i + 1 < value.size()) ? 2 : 1;
        if (i + width > limit) break;
        i += width;
    }
    return value.left(i);
}

QByteArray trimBlanks(const QByteArray& bytes) {
    qsizetype b = 0, e = bytes.size();
    while (b < e && (bytes.at(b) == ' ' || bytes.at(b) == '\t')) ++b;
    while (e > b && (bytes.at(e - 1) == ' ' || bytes.at(e - 1) == '\t')) --e;
    return bytes.mid(b, e - b);
}

}  // namespace

ProfileText ProfileText::load(const QString& path, Encoding encoding) {
    ProfileText profile;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return profile;
    QByteArray bytes = f.readAll();
    bool utf8 = false;
    if (encoding == Encoding::Utf8OrGbk) {
        // A byte order mark left in place would hide the "[" of a header on the first line, and
        // that section's keys would be dropped.
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)decoder.decode(bytes);
        utf8 = !decoder.hasError();
    }
    // Points into m_sections, where an insertion may move the entries. Only a header line inserts
    // there, and it sets this pointer anew in the same step.
    QHash<QString, QString>* section = nullptr;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        line = trimBlanks(line);
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // A header without "]" takes the rest of the line as its name. For "[Setup]" the
            // bracket is at 6, so five characters from 1 are taken.
            const QByteArray name = trimBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1));
            const QString key = (utf8 ? QString::fromUtf8(name) : fromGbk(name)).toLower();
            // The first section of a name is the one read.
            section = profile.m_sections.contains(key) ? nullptr : &profile.m_sections[key];
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Skips lines without "=" or with nothing before it, and also keys above the first header
        // or under a repeated one, where section is null.
        if (!section || eq <= 0) continue;
        const QByteArray keyBytes = trimBlanks(line.left(eq));
        QByteArray valueBytes = trimBlanks(line.mid(eq + 1));
        // The quotes come off after trimming, so blanks inside them survive. The size check keeps
        // a lone quote character as it is.
        if (valueBytes.size() >= 2 && valueBytes.startsWith('"') && valueBytes.endsWith('"'))
            valueBytes = valueBytes.mid(1, valueBytes.size() - 2);
        const QString key = (utf8 ? QString::fromUtf8(keyBytes) : fromGbk(keyBytes)).toLower();
        // The first of several equal keys wins, as with sections.
        if (key.isEmpty() || section->contains(key)) continue;
        if (utf8) {
            section->insert(key, QString::fromUtf8(valueBytes));
        } else {
            // The limit counts GBK bytes, so the cut has to come before the conversion to text.
            section->insert(key, fromGbk(cutGbk(valueBytes, kValueLimitBytes)));
        }
    }
    return profile;
}

// Names are trimmed and lowered just as load() stored them. A key present with nothing behind "="
// gives an empty string, not nullopt, so a caller's default does not replace it.
std::optional<QString> ProfileText::value(const QString& section, const QString& key) const {
    const auto s = m_sections.constFind(section.trimmed().toLower());
    if (s == m_sections.cend()) return std::nullopt;
    const auto v = s->constFind(key.trimmed().toLower());
    if (v == s->cend()) return std::nullopt;
    return *v;
}

QString ProgramConfigFolder() {
    QString path = qEnvironmentVariable("QUILLBOOK_CONFIG");
    if (path.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
        path = base + QStringLiteral("/quillbook");
    }
    // cleanPath drops a trailing slash except for the root itself, hence the test before adding
    // one. Callers append file names directly and rely on that slash.
    path = QDir::cleanPath(QDir(path).absolutePath());
    return path.endsWith(u'/') ? path : path + u'/';
}

// Steps over n - 1 commas, then takes the text up to the next one. For "a,b,c" and n = 2, from
// becomes 2, the next comma is at 3, and the field is "b".
QString ListField(const QString& value, int n) {
    if (n < 1) return QString();
    qsizetype from = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype comma = value.indexOf(u',', from);
        if (comma < 0) return QString();
        from = comma + 1;
    }
    const qsizetype comma = value.indexOf(u',', from);
    return comma < 0 ? value.mid(from) : value.mid(from, comma - from);
}

bool IsBlankValue(const QString& value) { return value.isNull() || value.trimmed().isEmpty(); }

long LeadingWholeNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) negative = t.at(i++) == u'-';
    QString digits;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) digits += t.at(i++);
    QString fraction;
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) fraction += t.at(i++);
    }
    if (digits.isEmpty() && fraction.isEmpty()) return 0;
    bool ok = false;
    // The added "0" keeps the text a valid number when the fraction is empty: "12." becomes
    // "12.0". Digits were limited to ASCII above, since isDigit also accepts those of other
    // scripts.
    const double number = QString(digits + u'.' + fraction + u'0').toDouble(&ok);
    // The magnitude is checked before the sign is applied, so a number beyond 2147483647 in either
    // direction counts as 0.
    if (!ok || number > 2147483647.0) return 0;
    const double rounded = std::nearbyint(number);  // the default rounding: half to even
    return negative ? -long(rounded) : long(rounded);
}

// "PrgPath+\Bin" gives the flag "PrgPath" and the suffix "\Bin". Earlier results are cleared
// first, so a second call leaves nothing stale. The suffix is joined to the base as written,
// without converting its backslashes.
void clsFile::ResolveTargetPath(const QString& field, const SetupList& list) {
    const qsizetype plus = field.indexOf(u'+');
    m_flag = plus < 0 ? field : field.left(plus);
    m_suffix = plus < 0 ? QString() : field.mid(plus + 1);
    m_noTargetFolder = false;
    TargetPath.clear();
    ChosenSuffix.clear();
    const QString flag = m_flag.toLower();
    QString base;
    if (flag == u"winpath") {
        base = list.places().configFolder;
    } else if (flag == u"winsyspath" || flag == u"commonfiles") {
        m_noTargetFolder = true;
    } else if (flag == u"tdpath") {
        base = list.GetProductPath(QStringLiteral("VxTD"));
    } else if (flag == u"prgpath") {
        base = list.GetProductPath(QString());
    }
    // AppPath, any other flag and a base the store does not know: the folder
    // chosen in the window.
    if (m_noTargetFolder)
        return;
    if (base.isEmpty())
        ChosenSuffix = m_suffix;
    else
        TargetPath = base + m_suffix;
}

// Name must be set before this call, as rows are matched against it exactly, case and blanks
// included. Rows of other components are passed over but still count towards the maximum.
void clsComponent::LoadData(const SetupList& list) {
    Files.clear();
    const long count = list.MaxFileCount();
    for (long n = 1; n <= count; ++n) {
        const QString row = list.ReadListValue(QStringLiteral("File"), QStringLiteral("File") + QString::number(n),
                                               QString());
        if (IsBlankValue(row)) break;
        if (ListField(row, 1) != Name) continue;
        clsFile file;
        file.Name = ListField(row, 2);
        file.Component = ListField(row, 1);
        file.ResolveTargetPath(ListField(row, 4), list);
        file.TargetName = ListField(row, 3);
        const QString action = ListField(row, 5).toLower();
        // An empty or unknown action falls back to copying.
        file.FileActionType = action == u"register" ? kActionRegister : action == u"exe" ? kActionRun : kActionCopy;
        Files.push_back(std::move(file));
    }
}

// The members are initialized in the order of their declaration; m_places comes first because
// listPath() and the registry path read it.
SetupList::SetupList(SetupPlaces places)
    : m_places(std::move(places)),
      m_listFound(QFileInfo(listPath()).isFile()),
      m_list(ProfileText::load(listPath(), ProfileText::Encoding::Gbk)),
      m_registry(ProfileText::load(m_places.configFolder + QStringLiteral("registry.ini"),
                                   ProfileText::Encoding::Utf8OrGbk)) {}

QString SetupList::listPath() const { return QDir(m_places.packFolder).filePath(QStringLiteral("Setup.LST")); }

// The default stands in for a missing key only; a key with a blank value returns that blank.
QString SetupList::ReadListValue(const QString& section, const QString& key, const QString& defaultValue) const {
    return m_list.value(section, key).value_or(defaultValue);
}

long SetupList::MaxComponentCount() const {
    return LeadingWholeNumber(ReadListValue(QStringLiteral("Setup"), QStringLiteral("MAX_COMPONENT_COUNT"),
                                            QStringLiteral("20")));
}

long SetupList::MaxFileCount() const {
    return LeadingWholeNumber(
        ReadListValue(QStringLiteral("Setup"), QStringLiteral("MAX_FILE_COUNT"), QStringLiteral("500")));
}

std::vector<clsComponent> SetupList::LoadComponents() const {
    std::vector<clsComponent> components;
    const long count = MaxComponentCount();
    // A count of 0 or less, which includes a text that is no number, reads no component at all.
    for (long n = 1; n <= count; ++n) {
        const QString value = ReadListValue(QStringLiteral("Component"),
                                            QStringLiteral("Component") + QString::number(n), QString());
        if (IsBlankValue(value)) break;
        const QString name = ListField(value, 1);
        bool listed = false;
        for (const clsComponent& c : components) listed = listed || c.Name == name;
        if (listed) continue;  // the collection is keyed by name: the first one stays
        clsComponent component;
        component.Name = name;
        component.Desc = ListField(value, 2);
        // Runs after Name is set, because LoadData selects the rows by it.
        component.LoadData(*this);
        components.push_back(std::move(component));
    }
    return components;
}

// Main_Version "15" leads to the section ending in "VxPlume_Cbb". The code is compared as text, so
// "015" finds nothing, and neither does the default used when the key is missing.
QString SetupList::GetProductPath(const QString& subkey) const {
    QString key;
    if (subkey.trimmed().isEmpty()) {
        const QString edition =
            ReadListValue(QStringLiteral("Setup"), QStringLiteral("Main_Version"), QStringLiteral("CorvanePlume"));
        static const QHash<QString, QString> keys{
            {QStringLiteral("1"), QStringLiteral("VxPlume_Asb")},   {QStringLiteral("15"), QStringLiteral("VxPlume_Cbb")},
            {QStringLiteral("17"), QStringLiteral("VxPlume_Ember")}, {QStringLiteral("22"), QStringLiteral("VxPlume_Dfb")},
            {QStringLiteral("31"), QStringLiteral("VxPlume_Gvb")}};
        const auto found = keys.constFind(edition);
        if (found == keys.cend()) return QString();
        key = QStringLiteral("SOFTWARE\\Corvane\\") + *found;
    } else {
        key = QStringLiteral("SOFTWARE\\Corvane\\") + subkey;
    }
    return m_registry.value(key, QStringLiteral("path")).value_or(QString());
}

}  // namespace setup
