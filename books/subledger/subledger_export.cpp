/*
 * Feeds ledger pages to the export protocol, which pulls them row by row. A run first describes
 * columns and row count from the grid, then hands over a callback that answers each requested row
 * from the same grid, with two identifying columns in front. The grid pointer, the kind and the
 * column list are members shared between the description and the callback, so they must be set
 * before the run starts and the grid must not change while it lasts.
 */
#include "books/subledger/subledger_export.h"

#include "books/shell/book_export.h"
#include "common/export/export_protocol.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

namespace qb::books {

namespace {

constexpr char kExportLogId[] = "F003036";
constexpr int kAmountType = common::ExportType::Double;  // 7
constexpr int kTextType = common::ExportType::Text;      // 10
constexpr int kCellWidth = 80;
constexpr int kAccountWidth = 120;

// A column can be out of sight in two ways, hidden or shrunk to zero width, and both keep it out
// of the export.
bool Exportable(const LedgerGrid& grid, int col) {
    return !grid.colHidden(col) && grid.colWidth(col) > 0;
}

}  // namespace

ExportCaption ExportColumnCaption(const LedgerGrid& grid, int col, CurrencyMode mode, int currencyCount) {
    static const char* const kFixed[] = {"日期", "凭证字号", "摘要", "结算方式", "结算号", "结算日期", "对方科目", "业务编号"};
    if (col >= 4 && col <= 11)
        return {QString::fromUtf8(kFixed[col - 4]), kTextType};
    // Columns 1 to 3 have no caption of their own and come back blank, with the text type as
    // default.
    if (col < 12)
        return {};
    if (mode == CurrencyMode::AllInColumns) {
        // The count includes the all-currency column. With n = 3, columns 12 to 14 are debits, 15
        // to 17 credits, 18 the direction and 19 to 21 balances; the tests run in ascending order,
        // so each one relies on those before it.
        const int n = currencyCount;
        const QString name = grid.cellText(2, col);
        if (col <= 11 + n)
            return {QStringLiteral("借方") + name, kAmountType};
        if (col <= 11 + 2 * n)
            return {QStringLiteral("贷方") + name, kAmountType};
        if (col == 12 + 2 * n)
            return {QStringLiteral("余额方向"), kTextType};
        if (col <= 12 + 3 * n)
            return {QStringLiteral("余额") + name, kAmountType};
        return {};
    }
    static const struct {
        const char* caption;
        int type;
    } kColumns[] = {{"币别", kTextType},          {"汇率", kAmountType},           {"原币金额", kAmountType},
                    {"借方原币金额", kAmountType}, {"借方本位币金额", kAmountType}, {"贷方原币金额", kAmountType},
                    {"贷方本位币金额", kAmountType}, {"余额方向", kTextType},        {"原币余额", kAmountType},
                    {"本位币余额", kAmountType}};
    // The table has ten entries for columns 12 to 21; without this guard a larger column would
    // index past its end.
    if (col > 21)
        return {};
    return {QString::fromUtf8(kColumns[col - 12].caption), kColumns[col - 12].type};
}

bool IsBusinessNumberColumn(const LedgerGrid& grid, int col) {
    return grid.fixedRows() >= 1 &&
           grid.cellText(1, col).trimmed().compare(QStringLiteral("业务编号"), Qt::CaseInsensitive) == 0;
}

SubLedgerExport::SubLedgerExport(Db& set, Db& scratch, std::int32_t key, const SubLedgerFilter& filter)
    : m_set(set), m_scratch(scratch), m_key(key), m_filter(filter) {}

void SubLedgerExport::describe(common::ExpData& exp, const LedgerGrid& grid, bool allPages) {
    m_columns.clear();
    // When every page is exported, the business number column goes out even if hidden in the grid.
    // The list built here fixes the order in which ExpData_LoadData later fills the cells.
    for (int c = 1; c <= grid.cols(); ++c)
        if (Exportable(grid, c) || (allPages && IsBusinessNumberColumn(grid, c)))
            m_columns.push_back(c);
    const int k = int(m_columns.size());
    // The two extra columns are the book or account name and the account or currency, so grid
    // column i of the list lands in export column i + 3.
    exp.SetColumnCount(k + 2);
    exp.SetColumnCaption(1, allPages ? QStringLiteral("科目") : QStringLiteral("明细科目"));
    exp.SetColumnWidth(1, 80);
    exp.SetColumnCaption(2, allPages ? QStringLiteral("明细科目_币别") : QStringLiteral("核算币别"));
    exp.SetColumnWidth(2, allPages ? 120 : 80);
    for (int i = 0; i < k; ++i) {
        const ExportCaption c =
            ExportColumnCaption(grid, m_columns[std::size_t(i)], m_filter.currencyMode, m_filter.currencyCount());
        exp.SetColumnCaption(i + 3, c.caption);
        exp.SetColumnType(i + 3, c.type);
    }
    // Heading rows are not data; a grid holding nothing but headings gives zero rows.
    exp.SetRowCount(qMax(0, grid.rows() - grid.fixedRows()));
}

int SubLedgerExport::runExport(const LedgerGrid& grid, bool allPages) {
    common::ExpData exp;
    // The labels are fetched once per run, so the rows of one export carry the same account and
    // currency text.
    m_labels = labels ? labels() : SubLedgerLabels();
    m_grid = &grid;
    describe(exp, grid, allPages);
    // The callback captures this object, which therefore has to stay alive until RunBookExport
    // returns.
    exp.LoadData = [this](std::int32_t nRow, common::ColData& data) { ExpData_LoadData(nRow, data); };
    m_kind = QString::fromUtf8(allPages ? kExportAllKind : kExportCurrentKind);
    const QString title = allPages ? QStringLiteral("明细账") : QStringLiteral("当前明细账");
    const int outcome = RunBookExport(exp, title, run);
    // Clearing both members turns ExpData_LoadData back into a no-op, so no pointer to the
    // caller's grid is kept after the run.
    m_kind.clear();
    m_grid = nullptr;
    return outcome;
}

int SubLedgerExport::exportAll(const LedgerGrid& printGrid, bool onePageBuilt,
                               const std::function<void()>& buildAllPages) {
    db::WriteLog(m_set, QString::fromLatin1(kExportLogId), db::LogState::Started);
    // The rebuild has to come before runExport, because the column description and the row count
    // are read from the print grid as it stands then.
    if (onePageBuilt && buildAllPages)
        buildAllPages();
    const int outcome = runExport(printGrid, true);
    db::WriteLog(m_set, QString::fromLatin1(kExportLogId), outcome < 0 ? db::LogState::Failed : db::LogState::Succeeded);
    return outcome;
}

int SubLedgerExport::exportCurrent(const LedgerGrid& screenGrid) {
    return runExport(screenGrid, false);
}

void SubLedgerExport::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    if (!m_grid)
        return;
    const bool all = m_kind == QString::fromUtf8(kExportAllKind);
    if (!all && m_kind.compare(QString::fromUtf8(kExportCurrentKind), Qt::CaseInsensitive) != 0)
        return;
    // Protocol rows count from 1 and exclude the headings: with two heading rows, row 1 is grid
    // row 3.
    const int row = nRow + m_grid->fixedRows();
    if (all) {
        QString book, account;
        auto q = m_scratch.prepare(
            QStringLiteral("SELECT FAcctID, FClsID, FObjID FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
        if (q) {
            // Stored row ids start at 0, one below the protocol's row number. This holds as long
            // as the print grid shows the stored lines in id order from its first data row.
            q->bindAll({Value(m_key), Value(std::int64_t(nRow) - 1)});
            auto found = q->next();
            if (found && *found) {
                const QString acct = q->getText(0);
                const std::int32_t cls = std::int32_t(q->getInt(1));
                // A null item stands for the account page, which the ledger marks with "*".
                const QString obj = q->isNull(2) ? QStringLiteral("*") : q->getText(2);
                q->reset();
                book = SubLedgerBookText(m_set, acct);
                account = QStringLiteral("明细科目：") +
                          SubLedgerAccountText(m_set, acct, cls, obj, m_filter.detail && m_filter.includeItems, false) +
                          u'|' + m_labels.currency;
            }
        }
        // A failed lookup leaves the two front columns blank and the row still goes out; the error
        // is cleared so that it doesn't linger as the current one.
        ClearCurrentError();
        colData.setValue(1, common::PadToWidth(book, kCellWidth));
        colData.setValue(2, common::PadToWidth(account, kAccountWidth));
    } else {
        colData.setValue(1, common::PadToWidth(m_labels.accountName, kCellWidth));
        // The first three characters of the currency label are cut off here, while the export of
        // all pages appends the label whole.
        colData.setValue(2, common::PadToWidth(m_labels.currency.mid(3), kCellWidth));
    }
    // The protocol may offer fewer cells than were described, so the smaller number limits the
    // loop.
    const int count = qMin(colData.count() - 2, int(m_columns.size()));
    for (int i = 0; i < count; ++i) {
        const int col = m_columns[std::size_t(i)];
        const QString text = m_grid->cellText(row, col);
        // Amounts go over exactly, as numbers of the sheet; a blank amount
        // stays empty.
        if (ExportColumnCaption(*m_grid, col, m_filter.currencyMode, m_filter.currencyCount()).type == kAmountType) {
            bool isRate = false;
            const double rate = text.trimmed().toDouble(&isRate);
            // In AllInColumns mode there is no rate column, so the same position is parsed as
            // money there.
            if (col == SubLedgerCol::Rate && m_filter.currencyMode != CurrencyMode::AllInColumns) {
                if (isRate)
                    colData.setValue(i + 3, rate);  // rates keep more places than amounts
            } else if (const std::optional<Money> m = Money::parse(text))
                colData.setValue(i + 3, *m);
            continue;
        }
        colData.setValue(i + 3, common::PadToWidth(text, kCellWidth));
    }
}

}  // namespace qb::books
