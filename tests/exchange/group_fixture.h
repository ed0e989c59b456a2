#pragma once
// A group template as the group sends it (written to an XML file through the
// table store and read back), received into a set made by CreateAccountSet.

#include "exchange/group/group_template.h"
#include "platform/xml_table/xml_table.h"
#include "tests/exchange/exchange_fixture.h"

#include <QStringList>

namespace qb::test {

// Records what a group run reports.
struct RecordingLog : exchange::group::RunLog {
    void progress(int value) override { values.push_back(value); }
    void line(const QString& text) override { lines << text; }
    void clearLines() override { lines.clear(); }
    std::vector<int> values;
    QStringList lines;
};

xml_table::ValueRecord Rec(std::initializer_list<std::pair<const char*, Value>> fields);

// Organisations "01" 集团总部 (industry "01", using the template) and
// "0102" 华东公司 (only "FNumber", not using it); industry "01" 工业 with
// the accounts 1001 (detail), 1002 (detail), 1002.01 (detail), 1121 (not
// detail), 1901 (detail, missing from the chart, credit) and a control row.
xml_table::XmlTableDocument SampleTemplate();

class GroupFixture : public ExchangeFixture {
protected:
    // Writes the document to a file and reads it back as the wizard does.
    xml_table::XmlTableDocument viaFile(const xml_table::XmlTableDocument& doc);
    exchange::group::TemplateChoice headOffice() const;
    // Receives the sample template as organisation "01"; true on success.
    bool receive(const xml_table::XmlTableDocument& doc);
    QString text(const QString& sql, const Params& params = {});

    RecordingLog log;
};

}  // namespace qb::test
