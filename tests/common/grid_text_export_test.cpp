// Text export of a ledger grid: the save dialog's default names and its
// overwrite question, the three file kinds as written (GBK, CR LF), which
// columns each writer takes, and a failing write.
#include "common/export/grid_text_export.h"
#include "common/file_dialogs.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/text/gbk_text.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>

namespace qb::common {
namespace {

// Literals in this source are UTF-8 while the exported files are GBK, so both are turned into
// QString before they are compared.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Plays the save dialog from a queue and records each request. An empty queue answers Cancelled,
// so a test that scripts too few answers ends the helper's asking loop instead of blocking on a
// real dialog.
struct ScriptedSaves : FileDialogService {
    std::deque<FileDialogAnswer> next;
    std::vector<FileDialogRequest> asked;
    FileDialogAnswer ask(const FileDialogRequest& r) override {
        // Recorded before the answer is chosen, so cancelled requests are counted as well.
        asked.push_back(r);
        if (next.empty())
            return {FileDialogAnswer::Status::Cancelled, {}, 0, {}};
        FileDialogAnswer a = next.front();
        next.pop_front();
        return a;
    }
};

FileDialogAnswer chosen(const QString& path) {
    return {FileDialogAnswer::Status::Chosen, path, 0, {}};
}

// A grid of two heading rows and the given body rows; column 2 is hidden but
// keeps its width, column 4 has width 0.
struct SmallGrid {
    // The grid fetches row texts through a callback that captures this, so the object must stay
    // where it was built. The rows are already in place when the callback is set.
    explicit SmallGrid(std::vector<QStringList> body) : rows(std::move(body)) {
        grid.setCols(4);
        for (int c = 1; c <= 4; ++c)
            grid.setColWidth(c, 900);
        // Columns 2 and 4 are both invisible, but in different ways: one is hidden with width 900,
        // the other shown with width 0. The two writers are told apart by how they treat the
        // first.
        grid.setColHidden(2, true);
        grid.setColWidth(4, 0);
        grid.setRows(2 + int(rows.size()));
        grid.setFixedRows(2);
        grid.setTextLineText(1, u("明细账"));
        // Grid rows count from 1 and rows 1 and 2 are headings, so row 3 reads rows[0].
        grid.setRowRequest([this](int row, QString& text, QColor&) {
            QStringList cells;
            if (row == 1)
                cells = {u("日期$"), u("隐藏$"), u("金额+"), u("零宽$")};
            else if (row == 2)
                cells = {QString(), QString(), u("借方"), QString()};
            else
                cells = rows[std::size_t(row - 3)];
            // Every cell is followed by a bar, the last one included: a, hidden, c, zero becomes
            // "a|hidden|c|zero|".
            text = cells.join(QLatin1Char('|')) + QLatin1Char('|');
        });
    }
    LedgerGrid grid;
    std::vector<QStringList> rows;
};

class GridTextExport : public testing::Test {
protected:
    void SetUp() override { previous = InstallFileDialogService(&saves); }
    void TearDown() override { InstallFileDialogService(previous); }
    // The grid writer as a caller runs it: the caller ends its hourglass.
    static bool writeGrid(const LedgerGrid& grid, const QString& path, int kind, const char* book) {
        // EndWait runs whatever the result, because a failed write has to release the hourglass
        // too.
        const bool written = WriteGridExportFile(grid, path, kind, QString::fromLatin1(book));
        EndWait();
        return written;
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The file's lines, decoded from GBK, split at CR LF (the last, empty
    // piece after the final line break dropped).
    static QStringList linesOf(const QString& path) {
        QFile f(path);
        // Opened without the Text flag, which could turn CR LF into LF and hide a wrong line
        // ending.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList lines = FromGbk(bytes).split(QStringLiteral("\r\n"));
        // Only one empty piece is dropped, so blank lines the writer put at the end still count in
        // the size checks.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    QTemporaryDir dir;
    ScriptedSaves saves;
    FileDialogService* previous = nullptr;
    test::ScriptedUi ui;
    // Declared after ui so that it is destroyed first and uninstalls the scripted service while
    // that still exists.
    test::ScopedUi installed{ui};
};

TEST_F(GridTextExport, DefaultNameTitleAndFilterFollowTheBookAndTheKind) {
    struct Case {
        int kind;
        const char* book;
        const char* name;
        const char* title;
        // The book decides the two-letter prefix and the title, the kind decides the extension and
        // the filter. The month is padded to two digits: 2003 and 5 give 200305.
        const char* filter;
    } cases[] = {
        {0, "Subldg", "MX200305.TXT", "明细账引出为", "格式化文本文件 (*.TXT)|*.TXT"},
        {1, "Subldg", "MX200305.TXT", "明细账引出为", "文本文件 (*.TXT)|*.TXT"},
        {2, "Subldg", "MX200305.CVS", "明细账引出为", "CVS文件 (*.CVS)|*.CVS"},
        {1, "Journal", "FL200305.TXT", "会计分录序时簿引出为", "文本文件 (*.TXT)|*.TXT"},
        {2, "Vchsum", "PH200305.CVS", "凭证汇总表引出为", "CVS文件 (*.CVS)|*.CVS"},
    };
    for (const Case& c : cases) {
        saves.asked.clear();
        // Nothing is queued, so the dialog reports a cancel, which comes back as an empty name.
        EXPECT_EQ(AskExportFileName(c.kind, 2003, 5, QString::fromLatin1(c.book)), QString());  // cancelled
        ASSERT_EQ(saves.asked.size(), 1u) << c.name;
        EXPECT_EQ(saves.asked[0].fileName, QString::fromLatin1(c.name));
        EXPECT_EQ(saves.asked[0].title, u(c.title));
        EXPECT_EQ(saves.asked[0].filter, u(c.filter));
        EXPECT_TRUE(saves.asked[0].save);
    }
    // A cancel is silent; a kind outside 0 to 2 asks nothing.
    EXPECT_TRUE(ui.boxes().empty());
    saves.asked.clear();
    EXPECT_EQ(AskExportFileName(3, 2003, 5, QStringLiteral("Subldg")), QString());
    EXPECT_TRUE(saves.asked.empty());
}

TEST_F(GridTextExport, AnExistingFileIsReplacedOnlyAfterYesAndNoAsksAgain) {
    const QString existing = file("MX200305.TXT");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This file is never created, so choosing it raises no question; that is why a single box is
    // expected after two dialogs.
    const QString fresh = file("other.TXT");

    saves.next = {chosen(existing), chosen(fresh)};
    ui.answer(MsgResult::No);
    EXPECT_EQ(AskExportFileName(1, 2003, 5, QStringLiteral("Subldg")), fresh);
    ASSERT_EQ(saves.asked.size(), 2u);
    // The dialog's own overwrite question must be off, or the user would be asked twice for the
    // same file.
    EXPECT_FALSE(saves.asked[0].confirmOverwrite);
    ASSERT_EQ(ui.boxes().size(), 1u);
    QString question = ui.boxes()[0].prompt;
    // Line breaks are removed so that the check covers the wording and not where the prompt wraps.
    question.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    EXPECT_EQ(question, u("文件") + existing + u("已经存在，是否覆盖？"));
    // The second button is the default, so an unthinking Enter does not overwrite the file.
    EXPECT_TRUE(ui.boxes()[0].style & MsgStyle::DefaultButton2);

    saves.asked.clear();
    saves.next = {chosen(existing)};
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(AskExportFileName(1, 2003, 5, QStringLiteral("Subldg")), existing);
    EXPECT_EQ(saves.asked.size(), 1u);
}

TEST_F(GridTextExport, TabTextEndsEveryRowWithATabAndIsGbk) {
    SmallGrid g({{u("2003/05/01"), u("x"), QStringLiteral("100"), u("z")},
                 {u("合计"), QString(), QStringLiteral("1.5"), QString()}});
    const QString path = file("t.TXT");
    ASSERT_TRUE(writeGrid(g.grid, path, kGridExportTab, "Subldg"));
    const QStringList lines = linesOf(path);
    // Title lines 1 to 5, four grid rows, title lines 6 to 8.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], u("明细账"));
    for (int r = 5; r < 9; ++r)
        EXPECT_TRUE(lines[r].endsWith(QLatin1Char('\t'))) << r;
    // Heading marks are not written; the hidden column is, the zero-width one not.
    EXPECT_EQ(lines[5], u("日期\t隐藏\t金额\t"));
    // Index 7 is the first body row: five title lines and two heading rows come before it.
    EXPECT_EQ(lines[7], u("2003/05/01\tx\t100\t"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // linesOf() has already decoded the text, so only a search in the raw bytes proves that GBK
    // was written.
    EXPECT_TRUE(f.readAll().contains(ToGbk(u("合计"))));
    EXPECT_EQ(ui.lastBox().prompt, u("引出明细账成功。"));
    EXPECT_TRUE(ui.lastBox().style & MsgStyle::Information);
}

TEST_F(GridTextExport, OnlyTheGridWriterTakesAHiddenColumnThatHasAWidth) {
    SmallGrid g({{QStringLiteral("a"), QStringLiteral("hidden"), QStringLiteral("c"), QStringLiteral("zero")}});
    const QString one = file("one.CVS");
    ASSERT_TRUE(writeGrid(g.grid, one, kGridExportComma, "Subldg"));
    EXPECT_EQ(linesOf(one)[7], QStringLiteral("a,hidden,c,"));

    const QString two = file("two.CVS");
    saves.next = {chosen(two)};
    ASSERT_TRUE(ExportGridWithHeadings(g.grid, u("数量金额明细账"), QStringLiteral("Qs"), kGridExportComma,
                                       u("第一行"), QString(), 2003, 5));
    EXPECT_EQ(saves.asked.back().title, u("数量金额明细账引出为"));
    EXPECT_EQ(saves.asked.back().fileName, QStringLiteral("Qs200305.CVS"));
    const QStringList lines = linesOf(two);
    // Heading 1, no heading 2, a line of one blank, then the rows.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], u("第一行"));
    EXPECT_EQ(lines[1], QStringLiteral(" "));
    // Index 4 follows heading 1, the blank line and the two heading rows. This writer drops the
    // hidden column 2 although it has a width, where the grid writer above kept it.
    EXPECT_EQ(lines[4], QStringLiteral("a,c,"));
    EXPECT_EQ(ui.lastBox().prompt, u("数量金额明细账输出成功。"));
}

TEST_F(GridTextExport, FormattedTextPadsToTensOfGbkBytes) {
    // Column 1's longest text is exactly 10 bytes: no blank before it, so it
    // touches the column before.  Column 3 is 12 bytes wide: 20.
    SmallGrid g({{u("一二三四五"), QStringLiteral("h"), QStringLiteral("123456789012"), QString()},
                 {QStringLiteral("ab"), QString(), QStringLiteral("7"), QString()}});
    const QString path = file("f.TXT");
    ASSERT_TRUE(writeGrid(g.grid, path, kGridExportFormatted, "Journal"));
    const QStringList lines = linesOf(path);
    // Texts are right-aligned. Five Chinese characters are 10 GBK bytes and fill column 1; column
    // 2 is 10 wide, so "h" gets 9 blanks; column 3 is 20 wide, so its 12 digits get 8.
    EXPECT_EQ(lines[7], u("一二三四五") + QString(9, u' ') + QStringLiteral("h") + QString(8, u' ') +
                            QStringLiteral("123456789012"));
    // Column 1 is 8 blanks and "ab", the empty column 2 is 10 blanks, and column 3 is 19 blanks
    // and "7".
    EXPECT_EQ(lines[8], QString(8, u' ') + QStringLiteral("ab") + QString(10, u' ') + QString(19, u' ') +
                            QStringLiteral("7"));
    EXPECT_EQ(ui.lastBox().prompt, u("引出序时簿成功。"));

    // The heading writer measures raw texts and adds one blank.
    const QString two = file("g.TXT");
    saves.next = {chosen(two)};
    ASSERT_TRUE(ExportGridWithHeadings(g.grid, u("数量金额明细账"), QStringLiteral("Qs"), kGridExportFormatted,
                                       QString(), QString(), 2003, 5));
    // One blank is added to each width: 9 blanks and "ab" make 1 + 10, and 20 blanks and "7" make
    // 1 + 20. Column 2 is left out. With both headings empty, index 4 is the second body row.
    EXPECT_EQ(linesOf(two)[4], QString(9, u' ') + QStringLiteral("ab") + QString(20, u' ') + QStringLiteral("7"));
}

TEST_F(GridTextExport, AFailedWriteShowsTheFileErrorAndNoSuccess) {
    SmallGrid g({{QStringLiteral("a"), QString(), QStringLiteral("1"), QString()}});
    // The parent folder does not exist, so opening the file fails whatever rights the test runs
    // with.
    const QString path = dir.filePath(QStringLiteral("missing/folder/x.TXT"));
    EXPECT_FALSE(writeGrid(g.grid, path, kGridExportTab, "Subldg"));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].prompt.contains(path)) << ui.boxes()[0].prompt.toStdString();
    // Every success message contains 成功, so searching all prompts at once rules out each of them.
    EXPECT_FALSE(ui.prompts().join(QLatin1Char('|')).contains(u("成功")));
    EXPECT_FALSE(QFile::exists(path));

    // Clears the first writer's box, so that the count of one below belongs to the heading writer
    // alone.
    ui.clearRecords();
    saves.next = {chosen(path)};
    EXPECT_FALSE(ExportGridWithHeadings(g.grid, u("数量金额明细账"), QStringLiteral("Qs"), kGridExportTab,
                                        QString(), QString(), 2003, 5));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].prompt.contains(path));
    // Unlike the grid writer, this function is called without an EndWait here, so it must end its
    // own hourglass, even when the write fails.
    EXPECT_FALSE(ui.waitCursor());
}

}  // namespace
}  // namespace qb::common
