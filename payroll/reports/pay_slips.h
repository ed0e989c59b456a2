#pragma once
// Pay slips: one strip per employee of a period, a header row with the
// item names of the pay-slip definition (the first definition of kind 1)
// and a value row, in the chosen sorter's order.  The layout is kept per
// company in VxwinStd.ini: column widths in 0.1 mm (per item name, else
// the general width), the row height (stored value / 5 mm), the gap between
// strips (stored value / 2 mm), the decimals of amounts and two fonts.

#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

// What the print dialog can set, and what a stored value is held to: the
// general width 5 to 30 mm, the row height 5 to 30 mm, the gap up to 30 mm,
// fonts up to 72 points, an item's width up to 999 (0.1 mm).
inline constexpr int kMinSlipWidth = 50, kMaxSlipWidth = 300;
inline constexpr int kMinSlipHeight = 25, kMaxSlipHeight = 150;
inline constexpr int kMaxSlipGap = 60;
inline constexpr int kMaxSlipFontSize = 72;
inline constexpr int kMaxSlipItemWidth = 999;

struct PaySlipSettings {
    QString company;  // the company text naming the sections
    int width = 200;  // general column width, 0.1 mm
    int decimals = 2;
    int height = 50;
    int gap = 16;
    QString textFont = QStringLiteral("宋体");
    int textSize = 10;
    QString numberFont = QStringLiteral("宋体");
    int numberSize = 10;
    std::map<QString, int> itemWidths;  // by item name

    // "列宽细节-" + company and the other three sections.
    QString section(const char* name) const;
    static QString companyText(const QString& companyName);
    // Reads the settings of the company (defaults where a key is missing or
    // no number, numbers held to the ranges above).
    static PaySlipSettings load(const QString& companyName, const QStringList& itemNames);
    // Writes the widths and the appearance keys (not the fonts).
    void saveLayout() const;
    void saveTextFont() const;
    void saveNumberFont() const;
    int widthOf(const QString& itemName) const;
};

// The decimals typed in the box when it is left: a whole number (0 when
// none) modulo 4.
int PaySlipDecimals(const QString& typed);
// "0", "0.0", "0.00", "0.000".
QString PaySlipNumberPattern(int decimals);

struct PaySlipColumn {
    int id = 0;
    QString name;
    bool number = false;
    QString empField;
};

class PaySlips {
public:
    // The definition's columns in item order (definition 0: no columns).
    Result<void> loadColumns(Db& db);
    int definition() const { return m_definition; }
    const std::vector<PaySlipColumn>& columns() const { return m_columns; }

    // Builds the slips of the period; false when there are none (the caller
    // shows the no-data message).
    Result<bool> build(Db& db, int period, int sorter, int decimals);
    int count() const { return int(m_slips.size()); }
    // The value texts of slip n (0-based), one per column.
    const QStringList& slip(int n) const { return m_slips[size_t(n)]; }

private:
    int m_definition = 0;
    std::vector<PaySlipColumn> m_columns;
    std::vector<QStringList> m_slips;
};

// The strips laid onto pages of the sheet: as many strips per page as fit.
class PaySlipPageSource : public LedgerPageSource {
public:
    PaySlipPageSource(const PaySlips& slips, const PaySlipSettings& settings,
                      const std::optional<LedgerPaper>& paper = std::nullopt);
    int pageCount() override;
    LedgerPage page(int index) override;
    QPageLayout pageLayout() override;
    QString documentName() const override { return QStringLiteral("工资条"); }
    int slipsPerPage() const { return m_perPage; }

private:
    const PaySlips& m_slips;
    PaySlipSettings m_settings;
    QSizeF m_paper;
    bool m_landscape = false;
    double m_left = 0, m_top = 0;
    int m_perPage = 1;
};

}  // namespace qb::payroll
