// The pre-printed form engine: layout files, paging of records over sheets,
// the laid-out sheet and the events that fill it.
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/note_print/note_layout.h"
#include "platform/note_print/note_print_host.h"
#include "platform/note_print/note_printer.h"

#include <QFile>
#include <QPageLayout>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::note {
namespace {

NoteObject Field(const QString& name, double x, double y, bool detail = false, const QString& format = {}) {
    NoteObject o;
    o.type = ObjectType::Field;
    o.name = name;
    o.x = x;
    o.y = y;
    o.w = 300;
    o.h = 50;
    o.detail = detail;
    o.format = format;
    return o;
}

NoteObject Line(double x, double y, double x2, double y2, bool detail = false) {
    NoteObject o;
    o.type = ObjectType::Form;
    o.line = true;
    o.x = x;
    o.y = y;
    o.x2 = x2;
    o.y2 = y2;
    o.detail = detail;
    return o;
}

NoteLayout SampleLayout(int rows = 5) {
    NoteLayout l;
    l.name = QStringLiteral("记账凭证 \"A\"\\B");
    l.typeCode = QStringLiteral("1");
    l.paperWidth = 2100;
    l.paperHeight = 1400;
    l.detailRows = rows;
    l.rowPitch = 80;
    l.objects.push_back(Field(QStringLiteral("PAGENO"), 1500, 100));
    l.objects.push_back(Field(QStringLiteral("EXP"), 100, 400, true));
    l.objects.push_back(Field(QStringLiteral("DEBIT"), 1200, 400, true, QStringLiteral("#,##0.00")));
    l.objects.push_back(Field(QStringLiteral("TotalDebit"), 1200, 900));
    l.objects.push_back(Line(100, 380, 2000, 380, true));
    NoteObject caption;
    caption.type = ObjectType::Form;
    caption.text = QStringLiteral("记 账 凭 证");
    caption.x = 800;
    caption.y = 50;
    caption.w = 500;
    caption.h = 80;
    caption.size = 16;
    caption.bold = true;
    caption.align = NoteAlign::Center;
    l.objects.push_back(caption);
    return l;
}

TEST(NoteLayoutFile, SavesAndLoadsBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voucher.NDF"));
    NoteLayout l = SampleLayout();
    l.landscape = true;
    l.carryForward = true;
    l.objects[1].italic = true;
    l.objects[1].font = QStringLiteral("Noto Sans CJK SC");
    l.objects[1].size = 9.5;
    l.objects[4].dotted = true;
    l.objects[3].printVisible = false;
    ASSERT_TRUE(WriteNoteLayoutFile(path, l).ok());
    auto back = ReadNoteLayoutFile(path);
    ASSERT_TRUE(back.ok()) << back.error().text.toStdString();
    EXPECT_EQ(WriteNoteLayout(*back), WriteNoteLayout(l));
    EXPECT_EQ(back->name, l.name);
    EXPECT_TRUE(back->landscape);
    EXPECT_EQ(back->objects.size(), l.objects.size());
    EXPECT_EQ(back->objects[5].type, ObjectType::Form);
    EXPECT_EQ(back->objects[5].align, NoteAlign::Center);
    EXPECT_TRUE(back->objects[4].dotted);
    EXPECT_FALSE(back->objects[3].printVisible);
    EXPECT_DOUBLE_EQ(back->objects[1].size, 9.5);
}

TEST(NoteLayoutFile, RefusesWhatIsNotOurs) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"other_format", "PK\x03\x04 binary"},
        {"empty", ""},
        {"newer_version", "QBNDF 9\nlayout name=\"x\" type=1\n"},
        {"no_layout_line", "QBNDF 1\nfield name=A x=1 y=1\n"},
        {"open_quote", "QBNDF 1\nlayout name=\"x type=1\n"},
        {"bad_number", "QBNDF 1\nlayout name=x type=1\nfield name=A x=abc y=1\n"},
        {"unknown_object", "QBNDF 1\nlayout name=x type=1\ncircle r=5\n"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseNoteLayout(QString::fromUtf8(c.text)).ok()) << c.name;
    // A byte-order mark in front of the first word is accepted.
    EXPECT_TRUE(ParseNoteLayout(QStringLiteral("\uFEFFQBNDF 1\nlayout name=x type=19\n")).ok());
}

// A layout asks for no more than a sheet holds: counts and sizes beyond it,
// and numbers that are no numbers, are refused as the file is read, naming
// the line, before anything is laid out.
TEST(NoteLayoutFile, RefusesCountsAndSizesNoSheetHolds) {
    struct Case {
        const char* name;
        const char* layout;  // the layout line
        const char* object;  // an object line after it ("" none)
        int line;            // the line named
    } cases[] = {
        {"many_rows_no_pitch", "layout name=\"探针\" type=\"001\" rows=2000000000 pitch=0",
         "line x=0 y=0 x2=10 y2=0 dotted=1 detail=1", 2},
        {"rows_past_int", "layout name=x type=1 rows=1e300", "", 2},
        {"rows_not_whole", "layout name=x type=1 rows=2.5", "", 2},
        {"rows_none", "layout name=x type=1 rows=0", "", 2},
        {"rows_nan", "layout name=x type=1 rows=nan", "", 2},
        {"three_million_rows", "layout name=x type=1 rows=3000000 pitch=1", "", 2},
        {"rows_off_the_sheet", "layout name=x type=1 paper=2100x1400 rows=100 pitch=80", "", 2},
        {"paper_nan", "layout name=x type=1 paper=nanxnan", "", 2},
        {"paper_inf", "layout name=x type=1 paper=infxinf", "", 2},
        {"paper_huge", "layout name=x type=1 paper=2100x1e12", "", 2},
        {"pitch_inf", "layout name=x type=1 pitch=inf", "", 2},
        {"default_size_huge", "layout name=x type=1 size=1e9", "", 2},
        {"field_size_huge", "layout name=x type=1", "field name=A x=1 y=1 w=10 h=10 size=100000", 3},
        {"field_far_away", "layout name=x type=1", "field name=A x=1e300 y=1 w=10 h=10", 3},
        {"text_height_nan", "layout name=x type=1", "text value=A x=1 y=1 w=10 h=nan", 3},
        {"line_end_inf", "layout name=x type=1", "line x=0 y=0 x2=inf y2=0", 3},
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral("QBNDF 1\n") + QString::fromUtf8(c.layout) + u'\n' +
                             QString::fromUtf8(c.object) + u'\n';
        const auto parsed = ParseNoteLayout(text);
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_TRUE(parsed.error().text.startsWith(QStringLiteral("line %1:").arg(c.line)))
            << c.name << ": " << parsed.error().text.toStdString();
    }
    // The largest sheet of rows still reads: a thousand rows a millimetre
    // apart on a long sheet, fonts of 300 points.
    const auto most = ParseNoteLayout(QStringLiteral(
        "QBNDF 1\nlayout name=x type=1 paper=2100x12000 rows=1000 pitch=10 size=300\n"
        "field name=A x=20000 y=-20000 w=10 h=10 size=300 detail=1\n"));
    ASSERT_TRUE(most.ok()) << most.error().text.toStdString();
    EXPECT_EQ(most->detailRows, 1000);
}

// Objects times rows: a layout whose sheet would hold more than a sheet of
// objects can is refused at the line that goes beyond, whichever comes
// first, the rows or the objects.
TEST(NoteLayoutFile, RefusesMoreObjectsThanASheetHolds) {
    const QString rows = QStringLiteral("layout name=x type=1 paper=2100x12000 rows=1000 pitch=10\n");
    const QString detailText = QStringLiteral("text value=\"x\" x=1 y=1 w=1 h=1 detail=1\n");
    const QString plainText = QStringLiteral("text value=\"x\" x=1 y=1 w=1 h=1\n");
    struct Case {
        const char* name;
        QString body;
        int line;  // the line named, 0: read
    } cases[] = {
        {"twenty_detail_texts_on_1000_rows", rows + detailText.repeated(20), 0},
        {"twenty_one_detail_texts_on_1000_rows", rows + detailText.repeated(21), 23},
        {"detail_lines_count_too", rows + detailText.repeated(20) +
                                       QStringLiteral("line x=0 y=0 x2=10 y2=0 detail=1\n"), 23},
        {"the_rows_after_the_objects", detailText.repeated(21) + rows, 23},
        {"objects_printed_once", rows + plainText.repeated(kMaxNoteSheetObjects + 1), kMaxNoteSheetObjects + 3},
        {"the_rows_then_the_once_objects", rows + detailText.repeated(20) + plainText, 23},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseNoteLayout(QStringLiteral("QBNDF 1\n") + c.body);
        if (c.line == 0) {
            EXPECT_TRUE(parsed.ok()) << c.name << ": " << parsed.error().text.toStdString();
            continue;
        }
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_TRUE(parsed.error().text.startsWith(QStringLiteral("line %1:").arg(c.line)))
            << c.name << ": " << parsed.error().text.toStdString();
    }
}

TEST(NoteLayoutFile, LoadFailureLeavesNoLayout) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.NDF"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a layout");
    f.close();
    NotePrinter p;
    p.setLayout(SampleLayout());
    EXPECT_FALSE(p.loadLayout(path));
    EXPECT_FALSE(p.hasLayout());
    EXPECT_TRUE(p.layoutName().isEmpty());
    EXPECT_FALSE(p.loadLayout(dir.filePath(QStringLiteral("missing.NDF"))));
}

// A printer of one layout whose records have the given entry counts, whose
// field answers are "name:record:entry" and whose PAGENO and totals follow
// the run-time values, as the program's helpers answer them.
struct Fixture {
    NotePrinter p;
    explicit Fixture(std::vector<int> entries, int rows = 5) {
        p.setLayout(SampleLayout(rows));
        p.onBeforePrint = [this, entries](bool, bool&) {
            p.setRecordCount(int(entries.size()));
            for (size_t i = 0; i < entries.size(); ++i)
                p.setEntryCount(int(i) + 1, entries[i]);
        };
        p.onFieldValue = [this](const QString& name, int r, int e, QString& v) {
            if (name == QLatin1String("PAGENO"))
                v = QStringLiteral("%1/%2 of %3/%4")
                        .arg(p.runtimeValue(QStringLiteral("NoteNoInRcd")).toInt())
                        .arg(p.runtimeValue(QStringLiteral("NotesInRcd")).toInt())
                        .arg(p.runtimeValue(QStringLiteral("PageNo")).toInt())
                        .arg(p.runtimeValue(QStringLiteral("PageCount")).toInt());
            else
                v = QStringLiteral("%1:%2:%3").arg(name).arg(r).arg(e);
        };
    }
};

TEST(NotePaging, SpreadsEachRecordOverItsOwnSheets) {
    Fixture f({7, 0, 5});
    ASSERT_TRUE(f.p.beginPrint());
    ASSERT_EQ(f.p.pageCount(), 4);  // 7 at 5 rows: 2; an empty record: 1; 5: 1
    EXPECT_EQ(f.p.sheet(1).firstEntry, 5);
    EXPECT_EQ(f.p.sheet(1).entries, 2);
    EXPECT_EQ(f.p.sheet(2).record, 2);
    EXPECT_EQ(f.p.sheet(2).entries, 0);

    const LaidOutNote second = f.p.layoutNote(1);
    EXPECT_EQ(second.field(QStringLiteral("PAGENO")), QStringLiteral("2/2 of 2/4"));
    EXPECT_EQ(second.field(QStringLiteral("EXP"), 0), QStringLiteral("EXP:1:6"));
    EXPECT_EQ(second.field(QStringLiteral("EXP"), 1), QStringLiteral("EXP:1:7"));
    EXPECT_TRUE(second.field(QStringLiteral("EXP"), 2).isNull());  // blank rows ask for nothing
    // The head of a sheet is asked with the sheet's first entry.
    EXPECT_EQ(second.field(QStringLiteral("TotalDebit")), QStringLiteral("TotalDebit:1:6"));
    EXPECT_EQ(f.p.layoutNote(3).field(QStringLiteral("PAGENO")), QStringLiteral("1/1 of 4/4"));
    // Outside a sheet there are no run-time values.
    EXPECT_FALSE(f.p.runtimeValue(QStringLiteral("PageNo")).isValid());
}

TEST(NoteSheetLayout, PlacesObjectsInTwipsWithTheOffsets) {
    Fixture f({2});
    f.p.setLeftOffset(10);
    f.p.setTopOffset(-20);
    ASSERT_TRUE(f.p.beginPrint());
    const LaidOutNote note = f.p.layoutNote(0);
    const double k = kTwipsPerTenthMm;
    EXPECT_NEAR(note.page.paper.width(), 2100 * k, 1e-6);
    bool found = false;
    for (size_t i = 0; i < note.page.texts.size(); ++i) {
        if (note.fieldOf[i] == QLatin1String("DEBIT") && note.page.texts[i].slot == 1) {
            EXPECT_NEAR(note.page.texts[i].rect.left(), (1200 + 10) * k, 1e-6);
            EXPECT_NEAR(note.page.texts[i].rect.top(), (400 + 80 - 20) * k, 1e-6);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Detail lines repeat on every row of the sheet, filled or not.
    EXPECT_EQ(note.page.lines.size(), 5u);
    EXPECT_NEAR(note.page.lines[4].y1(), (380 + 4 * 80 - 20) * k, 1e-6);
    // The form's caption prints with the table.
    EXPECT_EQ(note.page.texts.back().text, QStringLiteral("记 账 凭 证"));
}

// A sheet lays its fields and fixed texts on the rows its entries fill; the
// form's own detail lines and captions draw the whole table.
TEST(NoteSheetLayout, FieldsAndTextsOnlyOnTheRowsTheEntriesFill) {
    NoteLayout l = SampleLayout(1000);
    l.paperHeight = 12000;
    l.rowPitch = 10;
    NoteObject mark;
    mark.type = ObjectType::Text;
    mark.text = QStringLiteral("元");
    mark.x = 1900;
    mark.y = 400;
    mark.w = 50;
    mark.h = 50;
    mark.detail = true;
    l.objects.push_back(mark);
    Fixture f({3});
    f.p.setLayout(l);
    ASSERT_TRUE(f.p.beginPrint());
    const LaidOutNote note = f.p.layoutNote(0);
    int marks = 0, exp = 0;
    for (size_t i = 0; i < note.page.texts.size(); ++i) {
        marks += note.page.texts[i].text == QStringLiteral("元");
        exp += note.fieldOf[i] == QLatin1String("EXP");
    }
    EXPECT_EQ(marks, 3);
    EXPECT_EQ(exp, 3);
    EXPECT_EQ(note.page.texts[note.page.texts.size() - 1].slot, 2);
    EXPECT_EQ(note.page.lines.size(), 1000u);  // the form's row lines, filled or not
}

TEST(NoteSheetLayout, FormObjectsHideWhenTheTableIsOff) {
    Fixture f({1});
    EXPECT_EQ(f.p.selectObjects(QStringLiteral("Type"), ObjectType::Form), 2);
    f.p.setSelectedProperty(QStringLiteral("PrintVisible"), false);
    ASSERT_TRUE(f.p.beginPrint());
    const LaidOutNote note = f.p.layoutNote(0);
    EXPECT_TRUE(note.page.lines.empty());
    for (const auto& t : note.page.texts)
        EXPECT_NE(t.text, QStringLiteral("记 账 凭 证"));
    EXPECT_FALSE(note.field(QStringLiteral("EXP"), 0).isNull());  // fields still print
}

TEST(NoteSheetLayout, FormatsFieldsThatHaveAFormat) {
    Fixture f({1});
    std::vector<std::pair<double, QString>> asked;
    f.p.onFieldValue = [](const QString& name, int, int, QString& v) {
        v = name == QLatin1String("DEBIT") ? QStringLiteral("1,234.5") : QStringLiteral("x");
    };
    f.p.onFormatValue = [&](const QString&, double number, const QString& format, QString& v) {
        asked.emplace_back(number, format);
        v = QStringLiteral("[%1]").arg(v);
    };
    ASSERT_TRUE(f.p.beginPrint());
    const LaidOutNote note = f.p.layoutNote(0);
    ASSERT_EQ(asked.size(), 1u);  // only the field with a format
    EXPECT_DOUBLE_EQ(asked[0].first, 1234.5);
    EXPECT_EQ(asked[0].second, QStringLiteral("#,##0.00"));
    EXPECT_EQ(note.field(QStringLiteral("DEBIT"), 0), QStringLiteral("[1,234.5]"));
}

TEST(NoteSheetLayout, CarryRowsTakeARowOfContinuedSheets) {
    Fixture f({9}, 4);
    NoteLayout l = SampleLayout(4);
    l.carryForward = true;
    f.p.setLayout(l);
    std::vector<std::tuple<bool, int>> carries;
    f.p.onCarryValue = [&](const QString& name, int, bool in, int rows, QString& v) {
        if (name == QLatin1String("EXP")) {
            carries.emplace_back(in, rows);
            v = in ? QStringLiteral("承前页") : QStringLiteral("过次页");
        }
    };
    ASSERT_TRUE(f.p.beginPrint());
    // 3 + carry-out; carry-in, 2, carry-out (twice); carry-in and the last 2.
    ASSERT_EQ(f.p.pageCount(), 4);
    EXPECT_EQ(f.p.sheet(0).entries, 3);
    EXPECT_EQ(f.p.sheet(1).entries, 2);
    EXPECT_EQ(f.p.sheet(3).entries, 2);
    EXPECT_FALSE(f.p.sheet(3).carryOut);
    const LaidOutNote second = f.p.layoutNote(1);
    EXPECT_EQ(second.field(QStringLiteral("EXP"), 0), QStringLiteral("承前页"));
    EXPECT_EQ(second.field(QStringLiteral("EXP"), 1), QStringLiteral("EXP:1:4"));
    EXPECT_EQ(second.field(QStringLiteral("EXP"), 3), QStringLiteral("过次页"));
    ASSERT_EQ(carries.size(), 2u);
    EXPECT_EQ(carries[0], std::make_tuple(true, 3));
    EXPECT_EQ(carries[1], std::make_tuple(false, 5));
}

// Records what reaches the one print host.
class RecordingHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid&, int) override { return false; }
    void preview(LedgerGrid&) override {}
    bool printPages(LedgerPageSource& source, int action, QWidget*) override {
        calls.emplace_back(action, source.pageCount());
        return true;
    }
    void previewPages(LedgerPageSource& source, QWidget*) override { calls.emplace_back(-1, source.pageCount()); }
    std::vector<std::pair<int, int>> calls;  // action (-1 preview), pages
};

TEST(NoteActions, PrintRunsTheBeforeEventAndHandsThePagedSheetsToThePrintHost) {
    Fixture f({7});
    RecordingHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    EXPECT_TRUE(f.p.runAction(NoteAction::Preview));
    EXPECT_TRUE(f.p.runAction(NoteAction::PrintDirect));
    EXPECT_TRUE(f.p.runAction(NoteAction::PrintAsk));
    // A cancelled before-print event prints nothing.
    f.p.onBeforePrint = [](bool, bool& cancel) { cancel = true; };
    EXPECT_FALSE(f.p.runAction(NoteAction::Print));
    EXPECT_FALSE(f.p.runAction(99));  // not an action of the engine
    InstallLedgerPrintHost(previous);
    const std::vector<std::pair<int, int>> want{{-1, 2}, {6, 2}, {5, 2}};
    EXPECT_EQ(host.calls, want);
}

// A print the memory does not suffice for stops: the sheet being laid out
// comes out blank rather than ending the program, the action answers false
// and the user is told, whether paging or laying out ran short.
TEST(NoteActions, RunningOutOfMemoryStopsThePrintAndSaysSo) {
    // A host that paints what it previews, as the Qt host does.
    struct PaintingHost : RecordingHost {
        void previewPages(LedgerPageSource& source, QWidget* parent) override {
            RecordingHost::previewPages(source, parent);
            for (int i = 0; i < source.pageCount(); ++i)
                (void)source.page(i);
        }
    } host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    for (const bool whilePaging : {false, true}) {
        SCOPED_TRACE(whilePaging ? "paging" : "laying out");
        Fixture f({7});
        if (whilePaging)
            f.p.onBeforePrint = [](bool, bool&) { throw std::bad_alloc(); };
        else
            f.p.onFieldValue = [](const QString&, int, int, QString&) { throw std::bad_alloc(); };
        QStringList told;
        f.p.onFailure = [&](const QString& message) { told << message; };
        ClearCurrentError();
        EXPECT_FALSE(f.p.runAction(NoteAction::Preview));
        EXPECT_EQ(told, QStringList{QString::fromUtf8(kNoteOutOfMemoryText)});
        EXPECT_EQ(CurrentError().text, QString::fromUtf8(kNoteOutOfMemoryText));
        EXPECT_EQ(f.p.pageCount(), 0);
    }
    InstallLedgerPrintHost(previous);
    // Laid out directly, the sheet is blank and the engine says why.
    Fixture f({2});
    ASSERT_TRUE(f.p.beginPrint());
    f.p.onFieldValue = [](const QString&, int, int, QString&) { throw std::bad_alloc(); };
    const LaidOutNote blank = f.p.layoutNote(0);
    EXPECT_TRUE(blank.page.texts.empty());
    EXPECT_TRUE(f.p.outOfMemory());
}

TEST(NoteActions, PdfHasTheLaidOutSheets) {
    QTemporaryDir dir;
    Fixture f({7, 3});
    ASSERT_TRUE(f.p.beginPrint());
    NotePageSource source(f.p);
    EXPECT_EQ(source.pageLayout().fullRectPoints().width(), qRound(2100 * kTwipsPerTenthMm / 20));
    int pages = 0;
    ASSERT_TRUE(PrintPagesToPdf(source, dir.filePath(QStringLiteral("notes.pdf")), &pages));
    EXPECT_EQ(pages, 3);
    QFile pdf(dir.filePath(QStringLiteral("notes.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll().count("/Type /Page\n"), 3);  // one page object per sheet
}

}  // namespace
}  // namespace qb::note
