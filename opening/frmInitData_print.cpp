// The initial-data window's printing and export (through the hidden print
// grid) and its fixed-asset page (the opening cards in a ledger grid).
#include "opening/frmInitData.h"

#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "assets/dlgFAInitCard.h"
#include "common/app_session.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "opening/DlgInitDataFilter.h"
#include "opening/init_assets.h"
#include "opening/init_rows.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <climits>

namespace qb::opening {

namespace {

using K = InitPageKind;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QChar kNul(QChar::Null);
// Three text columns (category, code, name), then three groups of four figures: 3 + 3 * 4 = 15.
// Figure columns therefore start at 4, and the groups at 4, 8 and 12.
constexpr int kAssetCols = 15;
// INT_MIN can be neither a card index (0 and up) nor a subtotal code (-1 - category), so one int
// per row is enough to tell the three kinds apart.
constexpr int kTotalRow = INT_MIN;

// printPage loads the print settings under this key and printSetup saves them under it, so both
// must go on using the same string.
QString printKey() {
    return QStringLiteral("frmInitData") + u("初始数据录入");
}

}  // namespace

// ---- printing ----------------------------------------------------------------

void frmInitData::setUpPrintGrid() {
    m_ldg = new LedgerGrid(this);
    m_ldg->setObjectName(QStringLiteral("ldg"));
    m_ldg->setLedgerName(u("初始数据"));
    m_ldg->hide();
    common::SetLedgerFooter(*m_ldg, 0);
    askPrintFilter = [this](InitPageKind kind) {
        DlgInitDataFilter dialog(kind, common::CurrentSession.codeLevels, this);
        dialog.exec();
        return dialog.options();
    };
}

// An open cell edit is committed first, so the typed value is stored before the rows are read.
// False can mean a cancelled filter, a failed load or no rows; only m_printCancelled tells the
// first from the others, and printPage relies on it for its log entry.
bool frmInitData::PrepareInitPrint(int action) {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    const K kind = m_page.kind;
    InitPrintOptions options;
    m_printCancelled = false;
    // The trial balance and the inventory pages ask no filter and load with default options.
    if (kind != K::TrialBalance && kind != K::Inventory) {
        options = askPrintFilter ? askPrintFilter(kind) : InitPrintOptions{};
        if (options.selection == InitPrintOptions::Cancelled) {
            m_printCancelled = true;
            return false;
        }
    }
    common::SetStatusText(u("正在过滤初始数据..."));
    common::BeginWait();
    auto rows = LoadInitPrintRows(m_db, m_page, m_request, options, m_stock->currentData().toInt());
    common::EndWait();
    common::SetStatusText(QString());
    if (!rows) {
        SetCurrentError(rows.error());
        common::ReportFileError(QString());
        return false;
    }
    m_printRows = std::make_unique<InitPrintRows>(std::move(*rows));
    // An empty result says so only on the pages that have a filter named in the message's
    // condition; elsewhere the call just returns false.
    if (m_printRows->bodyRows() == 0) {
        if (kind == K::Base || kind == K::Foreign || kind == K::Combined || kind == K::Quantity)
            common::ShowInfo(u("所选条件记录数为零"));
        return false;
    }
    // The print columns follow the entry grid's: what it hides does not print.
    std::array<int, kInitPrintCols> widths{};
    // Grid column c goes to index c - 1, and a hidden column is passed as width 0. describeExport
    // in turn leaves out columns that are hidden or have no width.
    for (int c = 1; c <= kInitPrintCols; ++c)
        widths[size_t(c - 1)] = m_grid->colHidden(c) ? 0 : m_grid->colWidth(c);
    common::BeginWait();
    SetUpInitPrintGrid(*m_ldg, *m_printRows, widths);
    common::EndWait();
    common::ApplyPrintFooter(*m_ldg);
    if (action != 0)
        m_ldg->setPrintAction(action);
    return true;
}

void frmInitData::printPage(int action) {
    common::LoadFormPrintSettings(printKey());
    // The fixed-asset page prints its own visible ledger directly: no filter, no print grid and no
    // log entries. The other pages go through PrepareInitPrint.
    if (m_page.kind == K::Assets) {
        m_ldgFA->setTextLineText(1, u("初始数据表(固定资产)"));
        m_ldgFA->setTextLineText(2, u("|第&[页]页"));
        common::ApplyPrintFooter(*m_ldgFA);
        m_ldgFA->setPrintAction(action);
        return;
    }
    // The log gets 1 before the filter is asked and 2 or 3 afterwards, under the same id.
    const QString logId = InitPrintLogId(m_page.kind);
    db::WriteLog(m_db, logId, 1);
    (void)PrepareInitPrint(action);
    // A cancelled filter is a cancel, not a success.
    db::WriteLog(m_db, logId, m_printCancelled ? 2 : 3);
}

void frmInitData::printSetup() {
    common::SaveFormPrintSettings(printKey());
}

// Builds the map from export columns to print-grid columns, which ExpData_LoadData needs, so this
// runs after the grid is filled and before the export. With only grid columns 1, 2 and 5 shown,
// m_exportCols is {1, 2, 5} and export column 3 reads grid column 5.
void frmInitData::describeExport(common::ExpData& exp) {
    m_exportCols.clear();
    for (int c = 1; c <= m_ldg->cols(); ++c)
        if (!m_ldg->colHidden(c) && m_ldg->colWidth(c) > 0)
            m_exportCols.push_back(c);
    exp.SetColumnCount(int(m_exportCols.size()));
    for (int i = 1; i <= int(m_exportCols.size()); ++i) {
        const int c = m_exportCols[size_t(i - 1)];
        // Captions come from the heading row of the entry grid, not the print grid. A column
        // beyond the entry grid's last one, or with a blank heading, gets no caption set.
        const QString caption = c <= m_grid->cols() ? m_grid->text(0, c).trimmed() : QString();
        if (!caption.isEmpty())
            exp.SetColumnCaption(i, caption);
        exp.SetColumnWidth(i, 80);
        const QString format = m_ldg->colFormat(c);
        const bool amount = format == QLatin1String(kInitPrintAmountFormat) ||
                            format == QLatin1String("###,###,###,###,###");
        exp.SetColumnType(i, amount ? common::ExportType::Currency : common::ExportType::Text);
    }
    exp.SetRowCount(std::max(0, m_ldg->rows() - m_ldg->fixedRows()));
}

void frmInitData::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1 without the headings: with two fixed rows, export row 1 is grid row
    // 3.
    const int row = nRow + m_ldg->fixedRows();
    for (int i = 1; i <= colData.count() && i <= int(m_exportCols.size()); ++i) {
        const int c = m_exportCols[size_t(i - 1)];
        const QString text = m_ldg->cellText(row, c);
        // Amounts go out exactly, never through a double.
        const std::optional<Money> amount =
            m_ldg->colFormat(c) == QLatin1String(kInitPrintAmountFormat) ? Money::parse(text) : std::nullopt;
        // A cell that does not parse as an amount, such as a blank one, goes out as its text.
        if (amount)
            colData.setValue(i, *amount);
        else
            colData.setValue(i, text);
    }
}

void frmInitData::exportPage() {
    // The asset page never fills the print grid, so it has nothing to export here. Action 0 fills
    // the grid, with the same filter as printing, but starts no print.
    if (m_page.kind == K::Assets || !PrepareInitPrint(0))
        return;
    common::ExpData exp;
    describeExport(exp);
    exp.LoadData = [this](std::int32_t nRow, common::ColData& data) { ExpData_LoadData(nRow, data); };
    std::int16_t result = 0;
    if (auto r = exp.RunExport(u("初始数据"), result); !r) {
        QString text = QString::fromUtf8(common::kExportFailedText);
        if (!r.error().text.isEmpty())
            text += QLatin1Char('\n') + r.error().text;
        common::ShowInfo(text);
    }
}

// ---- the fixed-asset page ----------------------------------------------------

void frmInitData::setUpAssetGrid() {
    m_ldgFA = new LedgerGrid(this);
    m_ldgFA->setObjectName(QStringLiteral("ldgFA"));
    m_ldgFA->setLedgerName(u("固定资产"));
    m_ldgFA->hide();
    common::SetLedgerFooter(*m_ldgFA, 0);
    m_ldgFA->setCols(kAssetCols);
    for (int c = 1; c <= kAssetCols; ++c) {
        m_ldgFA->setColWidth(c, c == 1 ? 1400 : c == 2 ? 1200 : c == 3 ? 2000 : c == 12 ? 2200 : 1440);
        if (c >= 4) {
            m_ldgFA->setColAlignment(c, 1);
            m_ldgFA->setColFormat(c, QString::fromUtf8(kInitPrintAmountFormat));
            m_ldgFA->setColMaskOverflow(c, true);
        }
    }
    m_ldgFA->setFrozenCols(3);
    // The ledger holds no texts of its own here: rows are asked for through assetRowText, which
    // reads m_assetRows and m_assetPage. After either changes, the row count must be set again and
    // reloadRows called.
    m_ldgFA->setRowRequest([this](int row, QString& text, QColor&) { text = assetRowText(row); });
    connect(m_ldgFA, &LedgerGrid::rowChanged, this, [this](int) { updateAssetTools(); });
    // The key does not pass through childCommandEnabled, so deleteAssetCard itself checks that the
    // current row is a card.
    connect(m_ldgFA, &LedgerGrid::keyPressed, this, [this](int key, int) {
        if (key == Qt::Key_Delete)
            deleteAssetCard();
    });
    // A double click and Enter on a body row (the grid reports both alike).
    connect(m_ldgFA, &LedgerGrid::rowDoubleClicked, this, [this](int) { modifyAssetCard(); });
}

void frmInitData::showAssetGrid(bool shown) {
    m_ldgFA->setVisible(shown);
    m_grid->setVisible(!shown);
}

void frmInitData::refreshAssetPage() {
    // The accounts the cards named when the page was last shown: those no
    // card names now are cleared.
    const QStringList former = m_assetPage.cardAccounts;
    m_assetPage = {};
    m_assetRows.clear();
    // For an upgraded set no cards are read and no balances are rewritten; the page keeps its
    // headings only.
    if (!m_page.upgraded) {
        common::BeginWait();
        // This does more than read: it also rewrites the opening balances of the fixed-asset
        // accounts from the cards, so showing the page can change data.
        auto page = RefreshFAData(m_db, common::CurrentSession.depreciationOn != 0, former);
        common::EndWait();
        if (page) {
            m_assetPage = std::move(*page);
        } else {
            // On failure the page stays empty and the former accounts are put back, so that the
            // next refresh can still clear those no card names.
            ClearCurrentError();
            m_assetPage.cardAccounts = former;
        }
    }
    // Per category its cards and a subtotal row, then the total row.
    size_t card = 0;
    // Walks both lists once, which works only because cards and categories come in the same group
    // order. Two categories with two cards and one card give 0, 1, -1, 2, -2, and then the total
    // row.
    for (size_t c = 0; c < m_assetPage.categories.size(); ++c) {
        const int group = m_assetPage.categories[c].group;
        while (card < m_assetPage.cards.size() && m_assetPage.cards[card].group == group)
            m_assetRows.push_back(int(card++));
        m_assetRows.push_back(-1 - int(c));
    }
    if (!m_assetRows.empty())
        m_assetRows.push_back(kTotalRow);

    // At period 1 the cards open the year: only the year openings show,
    // under one heading row.
    const bool first = m_assetPage.period <= 1 && m_page.period <= 1;
    // The old merges and fixed rows go first, since the heading may change between one and two
    // rows. The fixed-row count set below must equal headerRows before the rows are reloaded,
    // because assetRowText derives the whole layout from it.
    m_ldgFA->unmergeAll();
    m_ldgFA->setFixedRows(0);
    const int headerRows = first ? 1 : 2;
    m_ldgFA->setRows(headerRows + int(m_assetRows.size()));
    if (first) {
        m_ldgFA->setFixedRows(1);
    } else {
        common::FillTwoRowHeader(
            *m_ldgFA, 1, u("类  别$|代  码$|名  称$|原    值+|+|+||累计折旧+|+|+||固定资产减值准备+|+|+||"));
        m_ldgFA->setFixedRows(2);
    }
    // (c - 4) % 4 is 0 for columns 4, 8 and 12, the year openings. At period 1 only these stay,
    // and columns 12 to 15 are hidden as well while DriftRegime is on.
    for (int c = 4; c <= kAssetCols; ++c) {
        const bool yearOpening = (c - 4) % 4 == 0;
        const bool impairment = c >= 12;
        m_ldgFA->setColHidden(c, (first && !yearOpening) || (impairment && admin::DriftRegime));
    }
    m_ldgFA->reloadRows();
    if (!m_assetRows.empty())
        m_ldgFA->setCurrentRow(headerRows + 1);
    // Called here as well as from rowChanged, so the commands are also brought up to date when the
    // page has no rows to select.
    updateAssetTools();
}

QString frmInitData::assetRowText(int row) const {
    const int headerRows = m_ldgFA->fixedRows();
    const bool first = headerRows == 1;
    if (row <= headerRows) {
        static const char* const figures[] = {"年初余额", "借方累计", "贷方累计", "期初余额"};
        static const char* const groups[] = {"原    值", "累计折旧", "固定资产减值准备"};
        QStringList cells{u("类  别"), u("代  码"), u("名  称")};
        // The group name is repeated over its four columns in row 1; the figure names stand in row
        // 2. With a single heading row the group name is enough, as one column per group remains
        // visible.
        for (int g = 0; g < 3; ++g)
            for (int f = 0; f < 4; ++f)
                cells << (first || row == 1 ? u(groups[g]) : u(figures[f]));
        if (row == 2)
            cells[0] = cells[1] = cells[2] = QString();
        return cells.join(QLatin1Char('|')) + QLatin1Char('|');
    }
    // With two heading rows, row 3 is index 0 of m_assetRows. A row outside the list gets an empty
    // text.
    const int index = row - headerRows - 1;
    if (index < 0 || index >= int(m_assetRows.size()))
        return {};
    const int what = m_assetRows[size_t(index)];
    QStringList cells;
    const AssetFigures* figures = nullptr;
    if (what >= 0) {
        const InitAssetCard& card = m_assetPage.cards[size_t(what)];
        // The category's name stands on its first card.
        const bool firstOfCategory = what == 0 || m_assetPage.cards[size_t(what - 1)].group != card.group;
        QString category;
        if (firstOfCategory)
            for (const InitAssetCategory& c : m_assetPage.categories)
                if (c.group == card.group)
                    category = c.name.trimmed();
        cells << category << card.id << card.name.trimmed();
        figures = &card.figures;
    } else if (what == kTotalRow) {
        cells << u("   合  计") << QString() << QString();
        figures = &m_assetPage.total;
    } else {
        cells << u("   小  计") << QString() << QString();
        // Reverses the -1 - category code: -2 gives category 1. The total has to be tested before
        // this branch, since -1 - INT_MIN would give an index of 2147483647.
        figures = &m_assetPage.categories[size_t(-1 - what)].figures;
    }
    // Body cells end with a NUL instead of the headings' bar, so a bar inside a card's name does
    // not split the cell.
    QString text = cells.join(kNul) + kNul;
    // The figures fill the columns from 4 on in array order, so the order of AssetFigures must
    // match the headings: year opening, debit, credit and opening within each group.
    for (const Money& m : *figures)
        text += InitAmountText(m) + kNul;
    return text;
}

void frmInitData::updateAssetTools() {
    const bool assets = m_request.kind == K::Assets;
    const int row = m_ldgFA->currentRow();
    // Subtotal and total rows leave the name column empty, which is what tells them from a card
    // row here.
    const bool card = assets && !m_page.upgraded && row > m_ldgFA->fixedRows() &&
                      !m_ldgFA->cellText(row, 3).trimmed().isEmpty();
    // A set upgraded from an older generation keeps its cards as they are.
    m_assetNew = assets && !m_page.upgraded;
    m_assetModify = card;
    m_assetDelete = card;
    // The flags are set before the frame is notified, because childCommandEnabled answers from
    // them and not from the ledger.
    notifyChildCommandsChanged();
}

bool frmInitData::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    if (command == QLatin1String(Add))
        return m_assetNew;
    if (command == QLatin1String(Modify))
        return m_assetModify;
    if (command == QLatin1String(Delete))
        return m_assetDelete;
    if (command == QLatin1String(Print) || command == QLatin1String(PrintPreview))
        return true;
    if (command == QLatin1String(Filter))
        return toolOn(QStringLiteral("Filter"));
    return false;
}

// The check is repeated here, so a disabled command does nothing and returns false. Print, preview
// and filter are passed on under their own command text, so the window's tools must bear the same
// names.
bool frmInitData::runChildCommand(const QString& command) {
    if (!childCommandEnabled(command))
        return false;
    using namespace common::ChildCommand;
    if (command == QLatin1String(Add))
        newAssetCard();
    else if (command == QLatin1String(Modify))
        modifyAssetCard();
    else if (command == QLatin1String(Delete))
        deleteAssetCard();
    else
        runTool(command, false);
    return true;
}

void frmInitData::newAssetCard() {
    if (m_request.kind != K::Assets || m_page.upgraded)
        return;
    // An empty code asks for a new card. The callback lets the card window step through the
    // ledger's cards while it is open.
    const bool saved = assets::ShowOpeningCard(
        m_db, QString(), [this](int move, const QString& shown) { return moveAssetRow(move, shown); }, this);
    if (saved)
        refreshAssetPage();
}

// Subtotal and total rows have no code, so they give an empty string just as a heading row does;
// callers take that as nothing to act on.
QString frmInitData::currentAssetCard() const {
    if (m_request.kind != K::Assets || m_page.upgraded)
        return {};
    const int row = m_ldgFA->currentRow();
    if (row <= m_ldgFA->fixedRows())
        return {};
    return m_ldgFA->cellText(row, 2).trimmed();
}

void frmInitData::modifyAssetCard() {
    const QString id = currentAssetCard();
    if (id.isEmpty())
        return;
    const bool saved = assets::ShowOpeningCard(
        m_db, id, [this](int move, const QString& shown) { return moveAssetRow(move, shown); }, this);
    if (saved) {
        // The user may have stepped to another card in the card window, and moveAssetRow moved the
        // ledger along. That code is read before the refresh, which puts the ledger back on its
        // first row, and is then selected again.
        const QString current = m_ldgFA->cellText(m_ldgFA->currentRow(), 2).trimmed();
        refreshAssetPage();
        selectAssetCard(current.isEmpty() ? id : current);
    }
}

// Steps over card rows only. With two heading rows and m_assetRows 0, 1, -1, 2, -2, total, the
// card rows are 3, 4 and 6, so next from row 4 reaches 6 and skips the subtotal. Previous and next
// stop at the ends.
QString frmInitData::moveAssetRow(int move, const QString& shown) {
    // The card rows in page order.
    std::vector<int> rows;
    const int header = m_ldgFA->fixedRows();
    for (size_t i = 0; i < m_assetRows.size(); ++i)
        if (m_assetRows[i] >= 0)
            rows.push_back(header + 1 + int(i));
    if (rows.empty())
        return {};
    int at = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (m_ldgFA->cellText(rows[i], 2).trimmed().compare(shown.trimmed(), Qt::CaseInsensitive) == 0)
            at = int(i);
    // Previous and next need a starting row. For a code not in the ledger, such as an unsaved
    // card's, they return empty and leave the current row alone; first and last still work.
    if ((move == 1 || move == 2) && at < 0)
        return {};
    int to = 0;
    switch (move) {
    case 0: to = 0; break;
    case 1: to = std::max(0, at - 1); break;
    case 2: to = std::min(int(rows.size()) - 1, at + 1); break;
    default: to = int(rows.size()) - 1; break;
    }
    m_ldgFA->setCurrentRow(rows[size_t(to)]);
    return m_ldgFA->cellText(rows[size_t(to)], 2).trimmed();
}

bool frmInitData::selectAssetCard(const QString& code) {
    const int header = m_ldgFA->fixedRows();
    for (size_t i = 0; i < m_assetRows.size(); ++i) {
        const int row = header + 1 + int(i);
        // The test of m_assetRows keeps an empty code from matching a subtotal or total row, whose
        // code cell is empty too.
        if (m_assetRows[i] >= 0 && m_ldgFA->cellText(row, 2).trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            m_ldgFA->setCurrentRow(row);
            updateAssetTools();
            return true;
        }
    }
    return false;
}

void frmInitData::deleteAssetCard() {
    const QString id = currentAssetCard();
    if (id.isEmpty())
        return;
    const int row = m_ldgFA->currentRow();
    const QString name = m_ldgFA->cellText(row, 3).trimmed();
    const QString logId = QStringLiteral("E002004");
    // The log gets 1 at the start, then 2 when the user declines, 4 when the lock or the deletion
    // fails, or 3 after success.
    db::WriteLog(m_db, logId, 1);
    if (!common::AskYesNo(u("是否确认删除固定资产“") + name + u("”？"), 0)) {
        db::WriteLog(m_db, logId, 2);
        return;
    }
    // Taken only after the question is answered, so the lock is not held while the dialog waits.
    admin::KeyLockGuard lock(true);
    if (!lock) {
        db::WriteLog(m_db, logId, 4);
        return;
    }
    if (auto r = DeleteInitAssetCard(m_db, id); !r) {
        // Released before the message, so the lock is not held while the user reads it.
        lock.release();
        // DeleteInitAssetCard checks inside its transaction that the set is still not enabled;
        // that refusal brings its own text to show.
        if (r.error().code == kSetEnabledMeanwhile)
            common::ShowInfo(r.error().text);
        else
            common::ReportFileError(QString());
        db::WriteLog(m_db, logId, 4);
        return;
    }
    // The refresh below takes the key lock itself through RefreshFAData, so this one is given back
    // first.
    lock.release();
    db::WriteLog(m_db, logId, 3);
    refreshAssetPage();
    // The refresh went to the first body row; this returns to the old position, limited to the
    // last row. If the only card was in row 3 under two headings, two rows remain and row 2, a
    // heading, becomes current, so modify and delete are turned off.
    m_ldgFA->setCurrentRow(std::min(row, m_ldgFA->rows()));
    updateAssetTools();
}

}  // namespace qb::opening
