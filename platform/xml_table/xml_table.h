#pragma once
// The XML table store of the group exchange: a document of named tables,
// each an ordered list of records of named values, and child tables held
// under a name and a key (the industry accounts "HYAccount" under an industry
// number).  The program writes it and reads it back; the layout is described
// in docs/architecture.md.
//
// A record keeps its fields in the order they were set; a record read holds
// exactly the fields of the file, Null included.  A field "ItemList" holding
// a nested list is skipped when reading: no reader uses it.  A file that is
// not a well-formed document of this layout is refused as a whole with its
// line and column; nothing of it is received.

#include "platform/result.h"
#include "platform/value.h"

#include <QList>
#include <QString>
#include <utility>

namespace qb::xml_table {

class ValueRecord {
public:
    int count() const { return int(m_fields.size()); }
    // The i-th field's name and value, counted from 0.
    const QString& name(int i) const { return m_fields[i].first; }
    const Value& valueAt(int i) const { return m_fields[i].second; }
    // The value of a field; Empty when the record has no such field.
    Value item(const QString& name) const;
    // Replaces the field's value, or adds the field at the end.
    void setItem(const QString& name, Value value);
    bool exists(const QString& name) const { return indexOf(name) >= 0; }
    int indexOf(const QString& name) const;

    bool operator==(const ValueRecord& other) const { return m_fields == other.m_fields; }

private:
    QList<std::pair<QString, Value>> m_fields;
};

class ValueTable {
public:
    int count() const { return int(m_records.size()); }
    // The i-th record, counted from 0.
    const ValueRecord& item(int i) const { return m_records[i]; }
    ValueRecord& item(int i) { return m_records[i]; }
    void add(ValueRecord record) { m_records.append(std::move(record)); }
    const QList<ValueRecord>& records() const { return m_records; }

    bool operator==(const ValueTable& other) const { return m_records == other.m_records; }

private:
    QList<ValueRecord> m_records;
};

class XmlTableDocument {
public:
    // Reads a whole file.  A missing or unreadable file, or one that is not
    // of this layout, is an error naming the file (and the line and column
    // where reading stopped); no part of it is returned.
    static Result<XmlTableDocument> load(const QString& path);
    static Result<XmlTableDocument> parse(const QByteArray& xml, const QString& nameForMessages);

    // Writes the document beside `path` and puts it in place in one step.
    Result<void> save(const QString& path) const;
    QByteArray toXml() const;

    bool hasTable(const QString& name) const;
    // The top-level table of that name; an empty table when there is none.
    ValueTable table(const QString& name) const;
    // Stores a table under its name, replacing one of the same name.
    void addTable(const QString& name, ValueTable table);

    bool hasChild(const QString& childName, const QString& key) const;
    ValueTable childTable(const QString& childName, const QString& key) const;
    void addChildTable(const QString& childName, const QString& key, ValueTable table);

    // Names of the top-level tables, in the order they were stored.
    QList<QString> tableNames() const;
    // The keys stored under a child name, in the order they were stored.
    QList<QString> childKeys(const QString& childName) const;

private:
    struct Entry {
        QString name;
        QString key;  // empty for a top-level table
        bool child = false;
        ValueTable table;
    };
    int find(const QString& name, const QString& key, bool child) const;
    QList<Entry> m_entries;
};

}  // namespace qb::xml_table
