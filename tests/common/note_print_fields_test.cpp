// The shared answers of the pre-printed form engine: common placeholders,
// totals on a record's last sheet only, and the number formats of fields.
#include "common/china_number.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "platform/note_print/note_printer.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

// One row of the table: in and format go in, want is the answer of FormatNoteValue and wantPlain
// that of FormatNoteValuePlain. The two differ in the percent rows alone, where the plain form
// leaves 0.5 as it is instead of giving 50.00.
struct FormatCase {
    const char* name;
    const char* in;
    const char* format;
    const char* want;
    const char* wantPlain;
};

TEST(FormatNoteValue, FormatsAsTheFieldsAsk) {
    // Held in a named string because the capitals row stores its c_str() pointers, which are valid
    // just as long as this string lives.
    const std::string capitals = ChineseCapitalAmount(1.5).toStdString();
    const FormatCase cases[] = {
        {"percent_drops_its_sign", "0.5", "0.00%", "50.00", "0.5"},
        {"percent_rounds", "0.12345", "0.00%", "12.35", "0.12345"},
        {"zero_prints_blank", "0", "#,##0.00", "", ""},
        {"zero_text_blank_whatever_format", "0.00", "CHINAFormat", "", ""},
        {"capitals", "1.5", "chinaformat", capitals.c_str(), capitals.c_str()},
        {"grouped_input", "1,234.5", "#,##0.00", "1,234.50", "1,234.50"},
        {"negative", "-12.345", "0.00", "-12.35", "-12.35"},
        {"text_stays", "作废", "0.00", "作废", "作废"},
        {"date_text_takes_a_date_pattern", "2024-03-01", "yyyy年m月d日", "2024年3月1日", "2024年3月1日"},
    };
    for (const FormatCase& c : cases) {
        QString v = QString::fromUtf8(c.in);
        // The value is rewritten in place through the last argument, so both functions get their
        // own fresh copy of the input. Here 0.12345 is scaled to 12.345 and then rounded to 12.35.
        FormatNoteValue(QStringLiteral("F"), 0, QString::fromUtf8(c.format), v);
        EXPECT_EQ(v, QString::fromUtf8(c.want)) << c.name;
        QString p = QString::fromUtf8(c.in);
        FormatNoteValuePlain(QStringLiteral("F"), 0, QString::fromUtf8(c.format), p);
        EXPECT_EQ(p, QString::fromUtf8(c.wantPlain)) << c.name << " (plain)";
    }
}

TEST(NoteActionCode, MapsPrintActionsToEngineActions) {
    // 99, 0 and 7 are translated to 5, 1 and 4. The other codes keep their number, and 42 shows
    // that a code outside the mapping passes through.
    const std::pair<int, int> cases[] = {{99, 5}, {3, 3}, {0, 1}, {7, 4}, {5, 5}, {6, 6}, {42, 42}};
    for (auto [in, want] : cases)
        EXPECT_EQ(NoteActionCode(in), want) << in;
}

// One record of 11 entries on a layout of 5 rows: three sheets.  Fields are
// answered by FillGridNoteField with a voucher print control whose cells say
// where they were asked.
class GridFields : public ::testing::Test {
protected:
    void SetUp() override {
        db = Db::openMemory().value();
        note::NoteLayout l;
        // 11 entries at 5 a sheet make sheets of 5, 5 and 1, so entry 6 opens the second sheet and
        // entry 11 stands alone on the third.
        l.detailRows = 5;
        for (const char* name : {"PAGENO", "TotalDebit", "VCHNO", "TOTALNOTE", "ENTRIES"}) {
            note::NoteObject o;
            o.name = QString::fromLatin1(name);
            o.w = o.h = 10;
            l.objects.push_back(o);
        }
        note::NoteObject entryId;
        entryId.name = QStringLiteral("entryid");
        // A detail object is read back with a row index; the objects above are read once for a
        // sheet.
        entryId.detail = true;
        l.objects.push_back(entryId);
        printer.setLayout(l);
        printer.onBeforePrint = [this](bool, bool&) {
            printer.setRecordCount(1);
            printer.setEntryCount(1, 11);
        };
        printer.onFieldValue = [this](const QString& name, int r, int e, QString& v) {
            FillGridNoteField(*db, printer,
                              [](int voucher, const QString& field, int entry) {
                                  // Echoes the question, so an expected text proves which field,
                                  // voucher and entry the print control was asked for.
                                  return QStringLiteral("%1@%2/%3").arg(field).arg(voucher).arg(entry);
                              },
                              name, r, e, v);
        };
        // Comes after the layout and both hooks, since the page count and the field values rest on
        // what they supply.
        ASSERT_TRUE(printer.beginPrint());
    }
    std::unique_ptr<Db> db;
    note::NotePrinter printer;
};

TEST_F(GridFields, TotalsOnlyOnTheLastSheetOfARecord) {
    ASSERT_EQ(printer.pageCount(), 3);
    const note::LaidOutNote second = printer.layoutNote(1);
    EXPECT_EQ(second.field(QStringLiteral("PAGENO")), QStringLiteral("2/3"));
    // Null rather than empty: the total is withheld because entry 11 is still to come on the third
    // sheet.
    EXPECT_TRUE(second.field(QStringLiteral("TotalDebit")).isNull());
    EXPECT_EQ(second.field(QStringLiteral("TOTALNOTE")), QStringLiteral("3"));
    EXPECT_EQ(second.field(QStringLiteral("ENTRIES")), QStringLiteral("11"));
    // The voucher print control is asked from 0: record 1 is voucher 0,
    // the sheet's first entry (6) is entry 5.
    EXPECT_EQ(second.field(QStringLiteral("VCHNO")), QStringLiteral("VCHNO@0/5"));
    // Rows count from 0, so row 1 of a sheet that starts at entry 6 is entry 7.
    EXPECT_EQ(second.field(QStringLiteral("entryid"), 1), QStringLiteral("7"));
    // Sheet index 2 is the last sheet. Its first entry, 11, is asked as 10, and the total now
    // comes through the print control.
    EXPECT_EQ(printer.layoutNote(2).field(QStringLiteral("TotalDebit")), QStringLiteral("TotalDebit@0/10"));
}

TEST_F(GridFields, BlankNameGivesNothingAndUnknownRecordsKeepTheirValue) {
    QString v = QStringLiteral("kept");
    FillGridNoteField(*db, printer, {}, QStringLiteral("  "), 1, 1, v);
    EXPECT_EQ(v, QStringLiteral("kept"));
    // Sheet values of a record beyond the record count: handled, unchanged.
    v = QStringLiteral("x");
    // True means that the name was recognised, not that v was filled.
    EXPECT_TRUE(FillStandardNoteField(*db, printer, QStringLiteral("pageno"), 5, 1, v));
    EXPECT_EQ(v, QStringLiteral("x"));
    // DEBIT is no common placeholder, so false leaves the field to the caller.
    EXPECT_FALSE(FillStandardNoteField(*db, printer, QStringLiteral("DEBIT"), 1, 1, v));
    EXPECT_TRUE(FillStandardNoteField(*db, printer, QStringLiteral("FilterPeriod"), 1, 1, v, QStringLiteral("2024年1期")));
    EXPECT_EQ(v, QStringLiteral("2024年1期"));
}

}  // namespace
}  // namespace qb::common
