#pragma once
// Asset cards on paper: which cards a print takes (the balance rows of the
// chosen period and state, narrowed by category, state of use, department,
// posting state and a code range), the texts a card shows (state, method,
// life, the department and account splits) and the card pages themselves,
// a page source of the one print host laid out in twips.
//
// A card page shows one asset as it stood in the page's balance period, its
// splits those of the chosen period; with accessories asked for, the
// accessory table follows the card, 26 rows on the card's page and 44 on
// each continuation page.  Pages are laid out when the host asks for them,
// from the database as it is then.

#include "assets/asset_documents.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/page_dc.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// What the selection reads from the report chooser and the print dialog.
struct CardSelection {
    int period = 1;           // the chooser's period
    bool periodEnd = true;    // end of the period, else its start
    int currentPeriod = 1;
    bool incNormal = true;    // end of the current period: assets in the books
    bool incRetired = false;  // end of the current period: retired assets
    bool incService = false;  // start of a period: assets added in it
    int groupId = -1;         // category; -1 all
    int status = 0;           // state of use; 0 all
    QString deptId;           // department; empty all
    int post = 0;             // posting state + 1; 0 all
    QString fromCode, toCode; // code range; blank is open
};

struct SelectedCard {
    int period = 0;  // the balance period the card shows
    QString assetId;
};

// The cards of the selection, one per balance period and asset, in code
// order (an asset split over departments once).  Every value is bound.
Result<std::vector<SelectedCard>> SelectAssetCards(Db& db, const CardSelection& selection);

// Texts of the code lists a card prints.
QString CardStatusText(int status);  // 1..5, else "未知"
QString CardPostText(int post);      // 0..2, else "未知"
QString CardMethodText(int method);  // 0..4, else ""
// The service life: workload method (2) "life unit"; otherwise whole years
// and the periods left, "5 年2 期", "5 年", "6 期".
QString CardLifeText(int method, double life, const QString& jobUnit, int periodsInYear);
// A date as the card writes it ("   yyyy年mm月dd日"); "" for none.
QString CardDateText(const QDate& date);

// The split texts of one asset and period.
struct CardSplitTexts {
    // Screen summaries: entries up to the first partial one, which carries
    // its rate and "...".
    QString deptSummary, expCodeSummary, expNameSummary, devCodeSummary, devNameSummary;
    // Full lists with their captions ("使用部门: ...", entries "  /  ").
    QString deptList, expCodeList, expNameList, devCodeList, devNameList;
    // Currency cells, one entry per currency row.
    QString cyValues, cyNames, cyRates;
    // The pre-printed texts: departments, accounts with rates, impairment
    // accounts without.
    QString noteDepts, noteExpCodes, noteExpNames, noteDevCodes, noteDevNames;
};
CardSplitTexts ReadCardSplits(Db& db, int period, const QString& assetId);

// One balance row as a card shows it.
struct CardBalance {
    int groupId = 0, status = 0, post = 0, method = 0;
    bool service = false;
    double life = 0;
    Money depr, orgVal, accumDepr, devalue, accumDevalue, salvage;
};
// The four amounts of a card: D and V are the period's depreciation and
// impairment, counted when the period's depreciation voucher is not yet
// posted; an asset added in the period shows zeros.
struct CardAmounts {
    Money orgVal, accumDepr, accumDevalue, net;
};
CardAmounts CardFigures(const CardBalance& b, bool countPeriod);

// What a card print needs besides the database.
struct CardPrintSettings {
    CardPrintLayout layout = DefaultCardPrintLayout();
    int period = 1;            // the chooser's period: the period line
    bool periodEnd = true;
    bool printExtras = false;  // accessories after each card
    bool deprPosted = true;    // the current period's depreciation voucher
    QString company;
    int year = 0;
    int periodsInYear = 12;
    PrintFont titleFont{QStringLiteral("黑体"), 18, true, false};
    PrintFont headerFont{QStringLiteral("宋体"), 9, true, false};
    PrintFont bodyFont{QStringLiteral("宋体"), 9, false, false};
};

// The set's print fonts: "[Header]" names the title face, "Journal" (else
// "[Default]") the body face; a missing row keeps the face.
void ApplyCardFonts(Db& db, CardPrintSettings& settings);

// What each page carries: the balance period (a card page) or the number
// of accessories printed before it (26, 70, ...: a continuation page), the
// asset code and the page's measures in twips.
struct CardPageSetup {
    std::int32_t tag = 0;
    QString assetId;
    int rows = 1;
    int left = 0, top = 0, right = 0, bottom = 0;
    int width = 0, height = 0;
    int lines = 1;
    bool continued = false;  // a continuation page
};

class CardPrintJob : public LedgerPageSource {
public:
    // Sets the pages up for the cards (accessories counted when asked for).
    CardPrintJob(Db& db, const CardPrintSettings& settings, const std::vector<SelectedCard>& cards);

    const std::vector<CardPageSetup>& pages() const { return m_pages; }
    const CardPrintSettings& settings() const { return m_settings; }

    int pageCount() override { return int(m_pages.size()); }
    LedgerPage page(int index) override;
    QPageLayout pageLayout() override;
    QString documentName() const override { return QStringLiteral("固定资产卡片"); }

private:
    struct Accessory {
        QString name, model, unit;
        double qty = 0;
        Money amount;
    };
    void drawCardPage(PageDc& dc, const CardPageSetup& page, int top);
    void drawAccessoryTable(PageDc& dc, const std::vector<Accessory>& rows, std::size_t first, bool cardPage,
                            int x0, int width, int top);
    std::vector<Accessory> readAccessories(const QString& assetId);
    QSizeF sheet() const;

    Db& m_db;
    CardPrintSettings m_settings;
    std::vector<CardPageSetup> m_pages;
};

// The pre-printed card: one text per placeholder.
inline constexpr int kNoteCardFields = 30;
struct NoteCardRecord {
    QString texts[kNoteCardFields];
};
// The placeholder names in their order ("FPERIOD", "FAssetID", ...).
const char* NoteCardFieldName(int index);
// The record of one selected card; false (the record left empty) when the
// card or its balance row is gone, an error when the database failed.
Result<bool> BuildNoteCardRecord(Db& db, const CardPrintSettings& settings, const SelectedCard& card, NoteCardRecord& out);
// The text of a placeholder (any letter case); a name of no field keeps
// the value as it came.
void NoteCardFieldValue(const NoteCardRecord& record, const QString& name, QString& value);

}  // namespace qb::assets
