/*
 * Keeps named tables of records in memory and turns them into XML and back. Writing goes from save
 * through toXml, writeTable and writeValue, which tags a field with its type. Reading goes from
 * load through parse to Reader, whose methods descend from the root to table, record and field,
 * while decode turns the typed text into a Value. The tags written by writeValue and those
 * accepted by decode must stay in step, or a saved file is refused when loaded. Reader's methods
 * share one forward-only stream, so each must finish its element before its caller asks for the
 * next.
 */
#include "platform/xml_table/xml_table.h"

#include "platform/file_replace.h"
#include "platform/sql/db_error.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qb::xml_table {

namespace {

const QString kRoot = QStringLiteral("tables");
const QString kTable = QStringLiteral("table");
const QString kChild = QStringLiteral("child");
const QString kRecord = QStringLiteral("record");
const QString kField = QStringLiteral("field");
const QString kItemList = QStringLiteral("ItemList");
constexpr int kFormatVersion = 1;

// A text with a character XML 1.0 cannot carry, or that a reader would
// normalise (a carriage return), is written in base64.
bool needsBase64(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || u == 0xFFFE || u == 0xFFFF)
            return true;
    }
    // Lone surrogates cannot be encoded either.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of a valid pair, which would otherwise be taken for a lone
            // surrogate on the next turn.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// Expects the field element to be open with no content yet, because the stream writer takes
// attributes only right after the start tag; the type therefore comes before the text. The caller
// closes the element.
void writeValue(QXmlStreamWriter& w, const Value& v) {
    auto typed = [&](const char* type, const QString& text) {
        w.writeAttribute(QStringLiteral("type"), QLatin1String(type));
        w.writeCharacters(text);
    };
    switch (v.type()) {
    // Both are written as null without text, so the difference between them is not kept: an Empty
    // value reads back as Null.
    case Value::Type::Empty:
    case Value::Type::Null:
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("null"));
        break;
    case Value::Type::Bool:
        typed("bool", v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case Value::Type::Int:
        typed("int", QString::number(v.toInt()));
        break;
    case Value::Type::Double:
        // Seventeen significant digits restore any finite double exactly; 0.1 is written as
        // 0.10000000000000001.
        typed("number", QString::number(v.toDouble(), 'g', 17));
        break;
    case Value::Type::Money:
        // The raw integer is stored and handed to Money::fromRaw on reading, so no decimal
        // rounding takes place.
        typed("money", QString::number(v.toMoney().raw()));
        break;
    case Value::Type::Date:
        typed("date", v.toDate().toString(Qt::ISODate));
        break;
    case Value::Type::DateTime:
        typed("datetime", v.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case Value::Type::Blob:
        typed("blob", QString::fromLatin1(v.toBlob().toBase64()));
        break;
    case Value::Type::Text: {
        const QString text = v.toText();
        // The letter a, a carriage return and the letter b become the UTF-8 bytes 61 0D 62 and are
        // written as YQ1i under text64; other text stays legible in the file.
        if (needsBase64(text))
            typed("text64", QString::fromLatin1(text.toUtf8().toBase64()));
        else
            typed("text", text);
        break;
    }
    }
}

// Writes into the table or child element the caller has open. An empty table adds nothing, while
// an empty record still gets its own element, so the record count survives a round trip.
void writeTable(QXmlStreamWriter& w, const ValueTable& table) {
    for (const ValueRecord& r : table.records()) {
        w.writeStartElement(kRecord);
        for (int i = 0; i < r.count(); ++i) {
            w.writeStartElement(kField);
            w.writeAttribute(QStringLiteral("name"), r.name(i));
            writeValue(w, r.valueAt(i));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
}

// Reading: the first fault ends the read with its place in the file.
class Reader {
public:
    Reader(const QByteArray& xml, QString fileName) : m_r(xml), m_file(std::move(fileName)) {}

    Result<XmlTableDocument> run() {
        XmlTableDocument doc;
        // Bad XML is reported with the parser's own message; well-formed XML with another root
        // gets the message given here.
        if (!nextElement() || m_r.name() != kRoot)
            return m_r.hasError() ? failed() : fail(QStringLiteral("不是数据表文件"));
        // toInt gives 0 for a missing or non-numeric version, which the lower bound then refuses.
        const int version = m_r.attributes().value(QStringLiteral("version")).toInt();
        if (version < 1 || version > kFormatVersion)
            return fail(QStringLiteral("不支持的格式版本"));
        // Each turn starts on a table's start tag, and readTable leaves the stream at its end tag,
        // so the next call finds the following sibling or the end of the root.
        while (nextElement()) {
            const bool child = m_r.name() == kChild;
            if (!child && m_r.name() != kTable)
                return fail(QStringLiteral("意外的元素<%1>").arg(m_r.name()));
            const auto attrs = m_r.attributes();
            if (!attrs.hasAttribute(QStringLiteral("name")) || (child && !attrs.hasAttribute(QStringLiteral("key"))))
                return fail(QStringLiteral("表缺少名称"));
            const QString name = attrs.value(QStringLiteral("name")).toString();
            const QString key = attrs.value(QStringLiteral("key")).toString();
            ValueTable table;
            if (!readTable(table))
                return failed();
            if (child)
                doc.addChildTable(name, key, std::move(table));
            else
                doc.addTable(name, std::move(table));
        }
        // nextElement returns false both at the root's end tag and on a fault; this tells the two
        // apart.
        if (!ok())
            return failed();
        // Nothing may follow the root element but the end of the document.
        while (!m_r.atEnd()) {
            m_r.readNext();
            if (m_r.hasError())
                return fail(m_r.errorString());
        }
        return doc;
    }

private:
    // Advances to the next start element inside the current one; false at
    // its end or on a fault (m_fault or the reader's error set).
    bool nextElement() {
        while (!m_r.atEnd()) {
            switch (m_r.readNext()) {
            // The caller must now consume the whole element; otherwise its end tag would be taken
            // for the end of the parent.
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                // Indentation between elements arrives as whitespace text and is passed over; any
                // other text outside a field is a fault.
                if (!m_r.isWhitespace()) {
                    fail(QStringLiteral("意外的文字"));
                    return false;
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

    bool readTable(ValueTable& table) {
        while (nextElement()) {
            if (m_r.name() != kRecord) {
                fail(QStringLiteral("意外的元素<%1>").arg(m_r.name()));
                return false;
            }
            ValueRecord record;
            if (!readRecord(record))
                return false;
            table.add(std::move(record));
        }
        return ok();
    }

    // Fills the record in file order up to its end tag; a record without fields is accepted. False
    // means a fault is recorded here or in the parser.
    bool readRecord(ValueRecord& record) {
        while (nextElement()) {
            if (m_r.name() != kField) {
                fail(QStringLiteral("意外的元素<%1>").arg(m_r.name()));
                return false;
            }
            const auto attrs = m_r.attributes();
            if (!attrs.hasAttribute(QStringLiteral("name"))) {
                fail(QStringLiteral("字段缺少名称"));
                return false;
            }
            const QString name = attrs.value(QStringLiteral("name")).toString();
            // Tested before the duplicate and type checks, so a repeated or untyped list is passed
            // over too. skipCurrentElement stops at the field's end tag, from where the loop can
            // go on.
            if (name == kItemList) {  // a nested list no reader uses
                m_r.skipCurrentElement();
                if (m_r.hasError())
                    return false;
                continue;
            }
            // setItem would silently overwrite the earlier value, so a repeated name is refused
            // before it gets there.
            if (record.exists(name)) {
                fail(QStringLiteral("字段%1重复").arg(name));
                return false;
            }
            // Taken before readElementText moves the stream on to the field's end tag. A missing
            // type matches no branch of decode and is refused.
            const QString type = attrs.value(QStringLiteral("type")).toString();
            const QString text = m_r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_r.hasError())
                return false;
            auto value = decode(type, text);
            if (!value) {
                fail(QStringLiteral("字段%1的值无效").arg(name));
                return false;
            }
            record.setItem(name, std::move(*value));
        }
        return ok();
    }

    // The counterpart of writeValue: nullopt means an unknown type or a text that does not fit its
    // type. Numbers must parse as a whole, so 12x as an int is refused rather than read as 12.
    static std::optional<Value> decode(const QString& type, const QString& text) {
        bool ok = false;
        if (type == QLatin1String("null"))
            return text.isEmpty() ? std::optional<Value>(Value::null()) : std::nullopt;
        if (type == QLatin1String("text"))
            return Value(text);
        if (type == QLatin1String("text64")) {
            const auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                return std::nullopt;
            return Value(QString::fromUtf8(*bytes));
        }
        if (type == QLatin1String("bool")) {
            if (text == QLatin1String("1") || text == QLatin1String("0"))
                return Value(text == QLatin1String("1"));
            return std::nullopt;
        }
        if (type == QLatin1String("int")) {
            const qlonglong v = text.toLongLong(&ok);
            return ok ? std::optional<Value>(Value(std::int64_t(v))) : std::nullopt;
        }
        if (type == QLatin1String("number")) {
            const double v = text.toDouble(&ok);
            return ok ? std::optional<Value>(Value(v)) : std::nullopt;
        }
        if (type == QLatin1String("money")) {
            const qlonglong v = text.toLongLong(&ok);
            return ok ? std::optional<Value>(Value(Money::fromRaw(v))) : std::nullopt;
        }
        if (type == QLatin1String("date")) {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            return d.isValid() ? std::optional<Value>(Value(d)) : std::nullopt;
        }
        if (type == QLatin1String("datetime")) {
            const QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
            return d.isValid() ? std::optional<Value>(Value(d)) : std::nullopt;
        }
        if (type == QLatin1String("blob")) {
            const auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            return bytes ? std::optional<Value>(Value(*bytes)) : std::nullopt;
        }
        return std::nullopt;
    }

    bool ok() const { return m_fault.isEmpty() && !m_r.hasError(); }

    // Records the fault with the present position, unless one is recorded already, and returns the
    // finished Error. The bool methods ignore that result and return false; run later gets the
    // same fault through failed.
    Error fail(const QString& what) {
        if (m_fault.isEmpty()) {
            m_fault = what;
            m_line = m_r.lineNumber();
            m_column = m_r.columnNumber();
        }
        return failed();
    }
    Error failed() {
        if (m_fault.isEmpty()) {  // the reader's own error
            m_fault = m_r.errorString();
            m_line = m_r.lineNumber();
            m_column = m_r.columnNumber();
        }
        return Error{Error::DataError, QStringLiteral("文件%1格式错误（第%2行第%3列）：%4")
                                           .arg(m_file)
                                           .arg(m_line)
                                           .arg(m_column)
                                           .arg(m_fault)};
    }

    QXmlStreamReader m_r;
    QString m_file;
    QString m_fault;
    qint64 m_line = 0;
    qint64 m_column = 0;
};

}  // namespace

Value ValueRecord::item(const QString& name) const {
    const int i = indexOf(name);
    return i >= 0 ? m_fields[i].second : Value();
}

void ValueRecord::setItem(const QString& name, Value value) {
    // Empty is stored as Null, so that an Empty answer from item can only mean the field is
    // absent.
    if (value.isEmpty())
        value = Value::null();
    const int i = indexOf(name);
    if (i >= 0)
        m_fields[i].second = std::move(value);
    else
        m_fields.append({name, std::move(value)});
}

int ValueRecord::indexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (m_fields[i].first == name)
            return i;
    return -1;
}

// All three parts must match, so a child table with an empty key and a top-level table of the same
// name remain separate entries.
int XmlTableDocument::find(const QString& name, const QString& key, bool child) const {
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.child == child && e.name == name && e.key == key)
            return i;
    }
    return -1;
}

bool XmlTableDocument::hasTable(const QString& name) const { return find(name, {}, false) >= 0; }

ValueTable XmlTableDocument::table(const QString& name) const {
    const int i = find(name, {}, false);
    return i >= 0 ? m_entries[i].table : ValueTable();
}

// Replacing keeps the entry's old position, which is also its place in tableNames and in the
// written file.
void XmlTableDocument::addTable(const QString& name, ValueTable table) {
    const int i = find(name, {}, false);
    if (i >= 0)
        m_entries[i].table = std::move(table);
    else
        m_entries.append(Entry{name, {}, false, std::move(table)});
}

bool XmlTableDocument::hasChild(const QString& childName, const QString& key) const {
    return find(childName, key, true) >= 0;
}

ValueTable XmlTableDocument::childTable(const QString& childName, const QString& key) const {
    const int i = find(childName, key, true);
    return i >= 0 ? m_entries[i].table : ValueTable();
}

void XmlTableDocument::addChildTable(const QString& childName, const QString& key, ValueTable table) {
    const int i = find(childName, key, true);
    if (i >= 0)
        m_entries[i].table = std::move(table);
    else
        m_entries.append(Entry{childName, key, true, std::move(table)});
}

QList<QString> XmlTableDocument::tableNames() const {
    QList<QString> names;
    for (const Entry& e : m_entries)
        if (!e.child)
            names.append(e.name);
    return names;
}

QList<QString> XmlTableDocument::childKeys(const QString& childName) const {
    QList<QString> keys;
    for (const Entry& e : m_entries)
        if (e.child && e.name == childName)
            keys.append(e.key);
    return keys;
}

QByteArray XmlTableDocument::toXml() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("version"), QString::number(kFormatVersion));
    for (const Entry& e : m_entries) {
        w.writeStartElement(e.child ? kChild : kTable);
        w.writeAttribute(QStringLiteral("name"), e.name);
        if (e.child)
            w.writeAttribute(QStringLiteral("key"), e.key);
        writeTable(w, e.table);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

Result<XmlTableDocument> XmlTableDocument::parse(const QByteArray& xml, const QString& nameForMessages) {
    return Reader(xml, nameForMessages).run();
}

Result<XmlTableDocument> XmlTableDocument::load(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return Error{DbErrc::FileNotFound, QStringLiteral("文件%1不存在。").arg(path)};
    if (!file.open(QIODevice::ReadOnly))
        return Error{DbErrc::CannotOpen, QStringLiteral("不能打开文件%1：%2").arg(path, file.errorString())};
    const QByteArray xml = file.readAll();
    // readAll returns what it got even after a failure, so the error state has to be checked
    // before a cut-off text is parsed.
    if (file.error() != QFileDevice::NoError)
        return Error{DbErrc::CannotOpen, QStringLiteral("不能读取文件%1：%2").arg(path, file.errorString())};
    return parse(xml, path);
}

// The whole text goes to a .part file first, so a failed write leaves the file at path as it was.
Result<void> XmlTableDocument::save(const QString& path) const {
    const QByteArray xml = toXml();
    const QString part = path + QStringLiteral(".part");
    {
        // The enclosing block ends the life of out, closing the part file before it is moved over
        // the target.
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Error{DbErrc::InvalidPath, QStringLiteral("不能写入文件%1：%2").arg(path, out.errorString())};
        // Writes are buffered, so a full disk may show only at the flush.
        if (out.write(xml) != xml.size() || !out.flush()) {
            // Kept before close, which clears the error text.
            const QString why = out.errorString();
            out.close();
            QFile::remove(part);
            return Error{DbErrc::InvalidPath, QStringLiteral("不能写入文件%1：%2").arg(path, why)};
        }
    }
    if (auto r = ReplaceFileAtomically(part, path, DefaultNewFileMode()); !r) {
        QFile::remove(part);
        return r;
    }
    return {};
}

}  // namespace qb::xml_table
