#pragma once
// frmTRCheque (支票核销 / 领用与报销): the cheque register on the book-window
// shell.  It lists the cheques the query builder (dlgChequeFilter) selects
// from the view Cheque, coloured by state, and runs the cheque commands:
// view, new, modify, delete, write off, return, undo and the fill from
// vouchers.  Before a command acts on a row it reads the cheque again and
// compares it with what the row shows: a cheque changed or deleted by
// another workstation is left alone with "支票 n 已被其他用户修改。" or
// "... 已被其他用户删除。".
//
// Columns 2 to 18 follow the builder's display list: a moved entry moves
// its caption and its contents; an unticked one is hidden.  The legend
// colours and the colour-print switch live in the settings store, section
// "Cheque".

#include "books/shell/book_window.h"
#include "cashier/cheques.h"
#include "platform/qt_fwd.h"

#include <QColor>
#include <array>
#include <functional>
#include <vector>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::cashier {

class dlgChequeFilter;
class dlgEditCheque;

inline constexpr char kChequeRegisterTitle[] = "支票登记簿";
inline constexpr char kNoChequeBooksText[] = "无任何资料，请先进行领用登记！";
inline constexpr char kRowDeletedText[] = "#已被删除";

class frmTRCheque : public books::BookWindow {
    Q_OBJECT
public:
    // mode "Cheque" (支票核销) or anything else (领用与报销).
    frmTRCheque(Db& db, const QString& mode, QWidget* parent = nullptr);
    ~frmTRCheque() override;

    dlgChequeFilter& filterDialog() { return *m_filter; }
    // Colours, layout and the first list.
    void firstActivation();
    void RebuildChequeList();
    QString rowText(int r, QColor* back);
    // The 18 cells of a listed cheque (state word, bank ... last change).
    static QStringList chequeCells(const Cheque& c);
    // The id of a grid row; 0 for the heading or past the list.
    std::int64_t rowId(int r) const;
    int rowOfId(std::int64_t id) const;
    // Passes when the row still shows the stored cheque; else the message.
    bool VerifyChequeRow(int r);

    void viewCheque();
    void newCheque();
    void modifyCheque();
    void deleteCheque();
    void writeOff();
    void returnCheque();
    void undo();
    void FillChequesFromVouchers();
    void resetColors();
    void setLegendColor(int legend, const QColor& colour);
    QColor legendColor(int legend) const { return m_colors[size_t(legend)]; }
    bool colorPrint() const { return m_colorPrint; }
    void resetColumnWidths();
    // The right button released at `at` (grid viewport pixels): over a data
    // row that still shows its stored cheque, the Edit menu pops up there
    // (true).
    bool popUpEditMenu(const QPoint& at);
    void describeExport(common::ExpData& exp);
    // The width of an exported text column (1 to 18).
    int exportTextWidth(int col);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);
    int listedCount() const { return int(m_rows.size()); }

    // Tests stand in for the user at the editor (nullptr: modal).
    static void InstallEditorRunner(std::function<void(dlgEditCheque&)> runner);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("Cheque"); }
    QString columnCaption(int col) override;
    bool hasPagesToPrint() const override { return !m_rows.empty(); }
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void afterGridPrint(LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::int64_t id = 0;
        int state = 0;
        bool fromVoucher = false;
        QStringList cells;  // the 18 cells as listed
    };
    // The current row's listed cheque after the row check; nullptr when the
    // row is the heading or the check fails.
    const Row* checkedCurrent();
    void runEditor(int state, std::int64_t id);
    void filterCommand();
    void updateEditTools();
    void storeSettings();
    QColor rowColor(const Row& row) const;
    int sourceColumn(int gridCol) const;

    dlgChequeFilter* m_filter = nullptr;
    QString m_mode;
    QString m_title;
    std::vector<Row> m_rows;
    std::array<QColor, 4> m_colors;
    std::array<QLabel*, 4> clr{};
    bool m_colorPrint = false;
    bool m_activated = false;
    // The print under way is the colour print (logged as such alone), and
    // whether the print logged its start.
    bool m_colorPrinting = false;
    bool m_printLogged = false;
    // The builder's display list and setting name as the user last
    // confirmed them (takeDisplayChoice): every rebuild lays the columns
    // and the title out by them, never by what a cancelled 过滤 left in the
    // builder.
    void takeDisplayChoice();
    QStringList m_captions;      // display list order
    std::vector<bool> m_shown;   // display list ticks
    QString m_settingName;
};

// The cashier's two commands that open the register: the right (4, 0,
// 1024; refused: log C001 2), an open register brought forward, no window
// without a cheque book, else the query builder and the window (log
// F006065: 1, then 3 or 2).
void OpenChequeIssues();
void OpenChequeRequests();
frmTRCheque* OpenChequeRegisterWindow();

}  // namespace qb::cashier
