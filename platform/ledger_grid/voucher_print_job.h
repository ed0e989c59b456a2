#pragma once
// The paged print and preview engine of vouchers: a job of vouchers, each
// with its own page measures, whose pages the owning window draws.  Setting
// the action (RunAction) runs the job through the one print host: for every
// page the engine raises the page event once, synchronously, with a drawing
// context that records onto that page; the window answers by calling its
// page routine.  Pages of a voucher = its entry count / lines per page,
// rounded up, at least 1.
//
// Each voucher page takes a sheet of its own, the voucher area starting at
// the voucher's top margin.  The sheet is the paper set for the job, else
// the print setting's paper when one is current (the window loads its own
// before it prints), else the locale's paper (LocalePaperTwips),
// landscape when the widest voucher area of the job does not fit upright.
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/page_dc.h"
#include "platform/qt_fwd.h"

#include <QFont>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb {

// The paper of the locale in twips, upright: A4, or Letter where the locale
// measures in US units.
QSizeF LocalePaperTwips();

// A font object of the engine: name, size in points, bold, italic.
struct PrintFont {
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
    QFont toFont() const;
};

class VoucherPrintJob : public LedgerPageSource {
public:
    // Per-voucher values, indexed by the voucher's position in the job.
    struct Voucher {
        int period = 0;
        QString group;
        int number = 0;
        int entryCount = 0;
        int linesPerPage = 0;
        int width = 0;           // VoucherWidth, twips
        int height = 0;          // VoucherHeight
        int leftMargin = 0;
        int topMargin = 0;
        int rightMargin = 0;
        int bottomMargin = 0;
        bool printCopies = false;
    };
    // (dc, voucher, a value not used, page of that voucher from 0, pages of
    // that voucher, top of the voucher area in twips)
    using PageEvent = std::function<void(PageDc& dc, int voucher, int unused, int page, int pages, int top)>;
    // (two numbers, placeholder) -> text
    using DataEvent = std::function<QString(int first, int second, const QString& placeholder)>;

    QString JobTitle;
    PrintFont TitleFont;
    PrintFont HeaderFont;
    PrintFont BodyFont;
    PrintFont AmountFont;

    VoucherPrintJob();

    void setVoucherCount(int count);
    int voucherCount() const { return int(m_vouchers.size()); }
    Voucher& voucher(int index) { return m_vouchers.at(std::size_t(index)); }
    const Voucher& voucher(int index) const { return m_vouchers.at(std::size_t(index)); }

    void setPageEvent(PageEvent event) { m_pageEvent = std::move(event); }
    void setDataEvent(DataEvent event) { m_dataEvent = std::move(event); }
    // The sheet in twips (portrait sizes), overriding the voucher-sized one.
    void setPaper(const std::optional<LedgerPaper>& paper) { m_paper = paper; }

    static int PagesOf(int entryCount, int linesPerPage);
    int pagesOfVoucher(int index) const;

    // Selects the font object into the context; returns the font it replaces.
    QFont SelectFont(const PrintFont& font, PageDc& dc) const;
    static QFont SelectFont(const QFont& font, PageDc& dc);
    // Raises the data event; empty without a handler.
    QString CellText(int voucher, const QString& placeholder, int row) const;
    // Runs the job with a print action code (5 print after the printer
    // dialog, 3 or 6 print at once, 7 preview) through LedgerPrinting().
    // False when nothing printed (no vouchers, cancelled, no printer).
    bool RunAction(int action, QWidget* parent = nullptr);

    // The page source the print host reads.
    int pageCount() override;
    LedgerPage page(int index) override;
    QPageLayout pageLayout() override;
    QString documentName() const override { return JobTitle; }
    // Lays out one page of one voucher (what page(index) does once it has
    // found the voucher); tests use it directly.
    LedgerPage layoutVoucherPage(int voucher, int page);

private:
    std::vector<Voucher> m_vouchers;
    std::vector<int> m_firstPage;  // job page index of each voucher's first page
    int m_pageTotal = 0;
    PageEvent m_pageEvent;
    DataEvent m_dataEvent;
    std::optional<LedgerPaper> m_paper;
    void countPages();
    QSizeF sheet() const;
};

}  // namespace qb
