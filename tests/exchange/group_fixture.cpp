/*
 * Supplies a small group template and the way to receive it into the open set. SampleTemplate
 * builds the tables in memory, viaFile sends them through an XML file and back, and receive passes
 * the result to the real import as organisation 01. Tests can therefore alter the sample document
 * before receiving it and then read the effect with text.
 */
#include "tests/exchange/group_fixture.h"

#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::test {

using xml_table::ValueRecord;
using xml_table::ValueTable;
using xml_table::XmlTableDocument;

ValueRecord Rec(std::initializer_list<std::pair<const char*, Value>> fields) {
    ValueRecord r;
    for (const auto& [name, value] : fields)
        r.setItem(QString::fromUtf8(name), value);
    return r;
}

XmlTableDocument SampleTemplate() {
    XmlTableDocument doc;
    ValueTable profile;
    // The unknown field at the end lets the import meet a name it has no use for.
    profile.add(Rec({{"FNumber", "00"}, {"FFwName", "?"}, {"FTradeNumber", "?"}, {"FTradeName", "?"},
                     {"FCurrencyNumber", "RMB"}, {"FCurrencyName", "人民币"}, {"FTCPIP", "10.0.0.1"},
                     {"Fdate", "2024-01-01"}, {"FUnknown", "ignored"}}));
    doc.addTable(QStringLiteral("T_RepProfile"), profile);
    ValueTable orgs;
    // The number to use is in FFwNumber here, and FNumber holds something else; the next
    // organisation has just FNumber. The two rows thus cover both ways of finding the number.
    orgs.add(Rec({{"FFwNumber", "01"}, {"FNumber", "x"}, {"FName", "集团总部"}, {"FTradeNumber", "01"},
                  {"FPeriods", 12}, {"FIsUseModel", "是"}, {"FBaseCurrencyNumber", "RMB"}, {"FOther", 1}}));
    orgs.add(Rec({{"FNumber", "0102"}, {"FName", "华东公司"}, {"FTradeNumber", "01"}, {"FIsUseModel", "否"}}));
    doc.addTable(QStringLiteral("FrameWork"), orgs);
    ValueTable trades;
    // Industry 02 is put before 01, so taking the first row instead of looking up the number would
    // give the wrong industry.
    trades.add(Rec({{"FTradeNumber", "02"}, {"FTradeName", "商业"}}));
    trades.add(Rec({{"FTradeNumber", "01"}, {"FTradeName", "工业"}}));
    doc.addTable(QStringLiteral("Trade"), trades);
    ValueTable accounts;
    auto acct = [&](const char* number, const char* name, const char* dc, int group, const char* detail,
                    const char* notAdd = "否") {
        accounts.add(Rec({{"FTradeNumber", "01"}, {"FDC", dc}, {"FGroupID", group}, {"FName", name},
                          {"FNumber", number}, {"FNotAdd", notAdd}, {"FNotModi", "否"}, {"FNotDel", "是"},
                          {"FDetail", detail}, {"FLevel", 1}, {"itemlist ", Value::null()}}));
    };
    acct("1001", "库存现金", "借", 101, "是");
    acct("1002", "银行存款", "借", 101, "是");
    acct("1002.01", "工商银行", "借", 101, "是");
    acct("1121", "应收票据", "借", 101, "否");
    acct("1999", "集团往来", "贷", 201, "是", "是");
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);
    // Industry 02 is given a chart without accounts, so a table with no records is part of the
    // document too.
    doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("02"), ValueTable());
    ValueTable control;
    // NoOverBud holds neither 是 nor 否, and the last field is not a column, so the import also
    // meets input it cannot take literally.
    control.add(Rec({{"CheckBeforePost", "是"}, {"IsForbidUNpost", "否"}, {"NoOverBud", "x"},
                     {"FIsUseModel", "否"}, {"NotAColumn", "是"}}));
    doc.addTable(QStringLiteral("Control"), control);
    return doc;
}

XmlTableDocument GroupFixture::viaFile(const XmlTableDocument& doc) {
    const QString file = path(QStringLiteral("template.xml"));
    EXPECT_TRUE(doc.save(file));
    auto read = XmlTableDocument::load(file);
    EXPECT_TRUE(read) << read.error().text.toStdString();
    // After a failed load, which is already recorded, an empty document lets the caller carry on
    // without reading a missing result.
    return read ? *read : XmlTableDocument();
}

exchange::group::TemplateChoice GroupFixture::headOffice() const {
    return {QStringLiteral("01"), QStringLiteral("集团总部"), QStringLiteral("01"), QStringLiteral("工业"), true};
}

bool GroupFixture::receive(const XmlTableDocument& doc) {
    return exchange::group::ReceiveGroupTemplate(*db, viaFile(doc), headOffice(), log);
}

QString GroupFixture::text(const QString& sql, const Params& params) {
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    // A null gets a text of its own, so tests can tell it from an empty string. A failed query
    // also returns it, after recording the failure.
    return v && !v->isMissing() ? v->toText() : QStringLiteral("<null>");
}

}  // namespace qb::test
