#include "platform/ledger_grid/voucher_print_job.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/print_engine.h"

#include <QLocale>
#include <QPageSize>
#include <algorithm>

namespace qb {

QFont PrintFont::toFont() const {
    QFont font;
    if (!name.trimmed().isEmpty())
        font.setFamily(name);
    font.setPointSizeF(size > 0 ? size : 9.0);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

VoucherPrintJob::VoucherPrintJob() {
    TitleFont = {QString(), 18, true, false};
    HeaderFont = {QString(), 10.5, true, false};
    BodyFont = {QString(), 10.5, false, false};
    AmountFont = {QString(), 10.5, false, false};
}

void VoucherPrintJob::setVoucherCount(int count) {
    m_vouchers.resize(std::size_t(std::max(0, count)));
}

int VoucherPrintJob::PagesOf(int entryCount, int linesPerPage) {
    if (linesPerPage <= 0 || entryCount <= 0)
        return 1;
    return (entryCount + linesPerPage - 1) / linesPerPage;
}

int VoucherPrintJob::pagesOfVoucher(int index) const {
    const Voucher& v = voucher(index);
    return PagesOf(v.entryCount, v.linesPerPage);
}

QFont VoucherPrintJob::SelectFont(const PrintFont& font, PageDc& dc) const {
    return SelectFont(font.toFont(), dc);
}

QFont VoucherPrintJob::SelectFont(const QFont& font, PageDc& dc) {
    QFont previous = dc.font;
    dc.font = font;
    return previous;
}

QString VoucherPrintJob::CellText(int voucherIndex, const QString& placeholder, int row) const {
    return m_dataEvent ? m_dataEvent(voucherIndex, row, placeholder) : QString();
}

void VoucherPrintJob::countPages() {
    m_firstPage.assign(m_vouchers.size(), 0);
    int total = 0;
    for (std::size_t i = 0; i < m_vouchers.size(); ++i) {
        m_firstPage[i] = total;
        total += pagesOfVoucher(int(i));
    }
    m_pageTotal = total;
}

int VoucherPrintJob::pageCount() {
    countPages();
    return m_pageTotal;
}

LedgerPage VoucherPrintJob::layoutVoucherPage(int voucherIndex, int pageOfVoucher) {
    LedgerPage out;
    out.paper = sheet();
    out.number = pageOfVoucher + 1;
    if (voucherIndex < 0 || voucherIndex >= voucherCount())
        return out;
    const Voucher& v = voucher(voucherIndex);
    PageDc dc;
    dc.page = &out;
    dc.font = BodyFont.toFont();
    if (m_pageEvent)
        m_pageEvent(dc, voucherIndex, 0, pageOfVoucher, pagesOfVoucher(voucherIndex), v.topMargin);
    return out;
}

LedgerPage VoucherPrintJob::page(int index) {
    if (m_firstPage.size() != m_vouchers.size())
        countPages();
    // The voucher whose first page is the last one at or before the index.
    const auto it = std::upper_bound(m_firstPage.begin(), m_firstPage.end(), index);
    if (it == m_firstPage.begin())
        return layoutVoucherPage(-1, 0);
    const int voucherIndex = int(it - m_firstPage.begin()) - 1;
    LedgerPage laid = layoutVoucherPage(voucherIndex, index - m_firstPage[std::size_t(voucherIndex)]);
    laid.sequence = index + 1;
    return laid;
}

QSizeF VoucherPrintJob::sheet() const {
    // The paper set for the job, else the print setting made current (the
    // window's, loaded before it prints).
    const std::optional<LedgerPaper> paper = m_paper ? m_paper : CurrentPrintPaper();
    if (paper && paper->width > 0 && paper->height > 0) {
        double w = paper->width, h = paper->height;
        if (paper->landscape != (w > h))
            std::swap(w, h);
        return {w, h};
    }
    // Without a print setting: the locale's paper (A4, Letter where the
    // locale measures in US units), turned to landscape when the widest
    // voucher area of the job does not fit across it upright.
    double w = 0;
    for (const Voucher& v : m_vouchers)
        w = std::max(w, double(v.leftMargin) + v.width + v.rightMargin);
    const QSizeF locale = LocalePaperTwips();
    return w > locale.width() ? locale.transposed() : locale;
}

QSizeF LocalePaperTwips() {
    const QPageSize size(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                     : QPageSize::A4);
    return size.size(QPageSize::Point) * 20.0;
}

QPageLayout VoucherPrintJob::pageLayout() {
    const QSizeF size = sheet();
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    // A standard paper is named as such (a PDF page reads as A4, a printer
    // takes its tray's A4), a sheet of another size as it is.
    const QPageSize pageSize(portrait / 20.0, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

bool VoucherPrintJob::RunAction(int action, QWidget* parent) {
    if (m_vouchers.empty())
        return false;
    countPages();
    if (action == PrintAction::Preview) {
        LedgerPrinting().previewPages(*this, parent);
        return true;
    }
    return LedgerPrinting().printPages(*this, action, parent);
}

}  // namespace qb
