/*
 * Shows the period's impairment provisions in a grid, lets the user type them, and passes them on
 * to be stored, printed or booked. fill() reads the status and the rows and resets the sheet to
 * unchanged; an ended edit reaches cellEntered(), which checks the amount and turns on m_changed
 * and the save button together. save() collects the grid's text, and createVoucher() goes on to
 * the wizard only when nothing is unsaved and the status is blank. Methods that read or refill the
 * grid end an open edit first, so that its amount is counted.
 */
#include "assets/dlgDevalue.h"

#include "admin/rights.h"
#include "assets/dlgAssetWizard.h"
#include "assets/dlgFAFilter.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid columns count from 1. The mark column is hidden and holds "1" for a row flagged noAccount,
// so the flag travels with the row's text.
constexpr int kProvision = 8;
constexpr int kMark = 9;
const QColor kLocked(249, 252, 233);
const QColor kNoAccount(192, 255, 255);

QString shown(Money m) {
    return m.toString(2);
}

}  // namespace

dlgDevalue::dlgDevalue(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgDevalue"));
    setWindowTitle(u("计提固定资产减值准备"));
    setModal(true);
    m_decimals = db::VchNeedDecimalOf(db);
    auto period = db.scalar("SELECT FCurrPeriod FROM GLPref");
    m_period = period ? int(period->toInt()) : 0;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_period_label = new QLabel(u("当前期间：第") + QString::number(m_period) + u("期"), this);
    m_period_label->setObjectName(QStringLiteral("lblPeriod"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Label2"));
    top->addWidget(m_period_label);
    top->addStretch();
    top->addWidget(m_status);
    layout->addLayout(top);
    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("gridDVInfo"));
    m_grid->setCols(9);
    const char* const headings[] = {"固定资产代码", "固定资产名称", "原值", "累计折旧", "累计计提减值准备",
                                    "预计净残值", "净值", "本期计提减值准备", ""};
    const int widths[] = {1300, 2200, 1400, 1400, 1600, 1300, 1400, 1700, 0};
    for (int c = 1; c <= 9; ++c) {
        m_grid->setColHeading(c, u(headings[c - 1]));
        m_grid->setColWidth(c, widths[c - 1]);
    }
    for (int c = 3; c <= 7; ++c) {
        m_grid->setColType(c, EntryCellType::StaticText);
        m_grid->setColAlignment(c, 1);
    }
    m_grid->setColNumberRange(kProvision, -99999999999.99, 99999999999.99, 4, true);
    m_grid->setColHidden(kMark, true);
    // The provision is the one column left open, so Enter goes on to the same column of the next
    // asset.
    m_grid->setEnterAction(EntryGrid::EnterAction::Down);
    layout->addWidget(m_grid);
    connect(m_grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool changed) {
        if (!editing && changed)
            cellEntered(row, col);
    });

    auto* buttons = new QHBoxLayout;
    auto make = [&](const char* text, const char* name) {
        auto* b = new QPushButton(u(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, and Enter would press one of them; here Enter
        // belongs to the grid.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    auto* filterButton = make("过滤(&F)", "btnFilter");
    auto* printButton = make("打印", "btnPrint");
    auto* previewButton = make("打印预览", "btnPrintView");
    buttons->addStretch();
    auto* voucherButton = make("生成凭证...", "btnCreateVch");
    m_save = make("保存", "btnOK");
    auto* close = make("关闭", "btnCancel");
    layout->addLayout(buttons);
    connect(filterButton, &QPushButton::clicked, this, &dlgDevalue::filter);
    connect(printButton, &QPushButton::clicked, this, [this] { print(PrintAction::MenuPrint); });
    connect(previewButton, &QPushButton::clicked, this, [this] { print(PrintAction::Preview); });
    connect(voucherButton, &QPushButton::clicked, this, &dlgDevalue::createVoucher);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (save())
            common::ShowNotice(u("数据保存成功。"));
    });
    connect(close, &QPushButton::clicked, this, &dlgDevalue::reject);
    m_save->setEnabled(false);
    fill();
    resize(980, 480);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgDevalue::~dlgDevalue() = default;

// Drops whatever was typed, so a caller that wants to keep it must save first. The status is read
// before the rows because it decides whether they are read as editable; a status that can't be
// read leaves the sheet locked.
void dlgDevalue::fill() {
    auto status = ImpairmentSheetStatus(m_db, m_period);
    const bool editable = status && status->editable;
    m_status->setText(status ? status->label : QString());
    auto rows = ReadImpairmentSheet(m_db, m_period, m_decimals, editable, m_filterSql);
    if (!rows) {
        common::ShowInfo(u("读取固定资产资料时遇到错误：") + rows.error().text);
        m_rows.clear();
    } else {
        m_rows = std::move(*rows);
    }
    m_grid->setRows(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const SheetRow& r = m_rows[std::size_t(i)];
        const int row = i + 1;
        // In column order; a zero provision shows as a blank cell.
        const QString cells[] = {r.id,          r.name,          shown(r.orgVal), shown(r.accumDepr),
                                 shown(r.accumDevalue), shown(r.salvage), shown(r.net),
                                 r.provision.isZero() ? QString() : shown(r.provision),
                                 r.noAccount ? QStringLiteral("1") : QStringLiteral("0")};
        for (int c = 1; c <= 9; ++c)
            m_grid->setText(row, c, cells[c - 1]);
        m_grid->setLocked(row, kProvision, !editable);
        m_grid->cells().setBlockBackColor(row, kProvision, row, kProvision,
                                          !editable ? kLocked : r.noAccount ? kNoAccount : QColor(Qt::white));
    }
    // Skipped for an empty sheet, where the block would run from row 1 to row 0.
    if (!m_rows.empty()) {
        m_grid->cells().setBlockLock(1, 1, m_grid->rows(), 7, true);
        m_grid->cells().setBlockBackColor(1, 1, m_grid->rows(), 7, kLocked);
        m_grid->setActiveCell(1, kProvision);
    }
    m_changed = false;
    m_save->setEnabled(false);
}

// Runs after an edit that changed a cell. The sheet counts as changed even when the amount is
// refused, since the cell then holds 0 and not the earlier amount.
void dlgDevalue::cellEntered(int row, int col) {
    if (row <= 0 || col <= 0 || row > int(m_rows.size()))
        return;
    m_changed = true;
    m_save->setEnabled(true);
    if (col != kProvision)
        return;
    // A copy, so m_rows keeps the values as they were read.
    SheetRow r = m_rows[std::size_t(row - 1)];
    // The row as shown: its parts, and the mark of the hidden column.
    r.noAccount = m_grid->text(row, kMark) == QStringLiteral("1");
    // Thousands commas go first, so "1,234.50" is parsed as 1234.50; text that doesn't parse
    // counts as a default Money.
    const Money p = Money::parse(m_grid->text(row, kProvision).remove(QLatin1Char(','))).value_or(Money());
    const QString refusal = CheckProvision(r, p);
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        m_grid->setText(row, kProvision, QStringLiteral("0"));
    }
}

// The entries come from the text of the grid because typed amounts are not written back to m_rows.
// Assets left out by the filter are not in the grid, so they are not passed on.
bool dlgDevalue::save() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    std::vector<SheetEntry> entries;
    for (int row = 1; row <= m_grid->rows(); ++row)
        entries.push_back({m_grid->text(row, 1), m_grid->text(row, kProvision),
                           m_grid->text(row, kMark) == QStringLiteral("1")});
    if (auto r = SaveImpairmentSheet(m_db, m_period, entries); !r) {
        // Any other failure keeps the typed amounts and m_changed, so the user can try again.
        if (r.error().code != kImpairmentSheetLocked) {
            common::ShowInfo(u("数据保存失败。"));
            return false;
        }
        // Booked meanwhile by another workstation: the sheet shows what is
        // stored, locked.
        common::ShowInfo(r.error().text + u("，不能再修改本期减值准备。"));
        fill();
        return false;
    }
    m_changed = false;
    m_save->setEnabled(false);
    return true;
}

void dlgDevalue::createVoucher() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    if (m_save->isEnabled()) {
        common::ShowInfo(u("请先保存改变的数据，再生成计提固定资产减值准备凭证。"));
        return;
    }
    // The status label doubles as the reason for refusing, so its text opens the message.
    if (!m_status->text().trimmed().isEmpty()) {
        common::ShowInfo(m_status->text() + u("，不能再生成计提固定资产减值准备凭证。"));
        return;
    }
    ShowImpairmentVoucherWizard(m_db);
    // Done whatever the end of the wizard, which reports none back; a voucher just booked shows up
    // as the new status.
    fill();
}

void dlgDevalue::print(int action) {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    // The ledger is built at the first print and then reused, which is why columns, merges and
    // texts are set anew below each time.
    if (!m_ledger) {
        m_ledger = new LedgerGrid(this);
        m_ledger->setObjectName(QStringLiteral("Ldg"));
        m_ledger->hide();
    }
    LedgerGrid& l = *m_ledger;
    // The third section is a blank, so zero amounts print empty, while 1234.5 prints as 1,234.50.
    const QString format = QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; ");
    common::SetLedgerFooter(l, 0);
    l.setCols(kMark);
    l.setFixedRows(2);
    l.unmergeAll();
    // The columns as wide as on screen, narrowed together to fit the paper.
    int total = 0;
    for (int c = 1; c < kMark; ++c)
        total += m_grid->colWidth(c);
    const int paper = (l.pageWidth() > 0 ? l.pageWidth() : 11906) - l.leftMargin() - l.rightMargin() - 200;
    // Columns are narrowed, never widened. With the constructor's widths the total is 12300; on
    // 9840 of paper the scale is 0.8 and the name column goes from 2200 to 1760. int() cuts the
    // fractions off, so the sum stays within the paper.
    const double scale = total > paper && total > 0 ? double(paper) / total : 1.0;
    for (int c = 1; c <= kMark; ++c) {
        l.setColFormat(c, c >= 3 ? format : QString());
        l.setColWidth(c, int(m_grid->colWidth(c) * scale));
        l.setColHidden(c, m_grid->colHidden(c) || c == kMark);
        l.merge(1, c, 2, c);
    }
    l.setFormatRequest([](double value, const QString& f) { return VbFormat(value, f); });
    // Gives the ledger the text of one row, read from the grid at that moment. Rows 1 and 2 are
    // the heading, so ledger row 3 is grid row 1; in the heading row and the asset rows a NUL
    // character ends each cell.
    l.setRowRequest([this](int row, QString& text, QColor&) {
        const QChar nul(0);
        text.clear();
        if (row == 1) {
            for (int c = 1; c <= kMark; ++c)
                text += m_grid->text(0, c) + nul;
        } else if (row == 2) {
            text = QStringLiteral("|||||||||");
        } else {
            for (int c = 1; c <= kMark; ++c) {
                QString cell = m_grid->text(row - 2, c);
                // The amount columns go without commas so that they can be read as numbers and
                // given the format above.
                if (c >= 3 && c < kMark)
                    cell.remove(QLatin1Char(','));
                text += cell + nul;
            }
        }
    });
    l.setRows(2 + m_grid->rows());
    common::ApplyPrintFooter(l);
    QFont title(QStringLiteral("宋体"), 18);
    title.setBold(true);
    l.setTextLineText(1, windowTitle());
    l.setTextLineFont(1, title);
    l.setTextLineText(2, QStringLiteral("|第&[页]页"));
    auto company = m_db.scalar("SELECT FCompany FROM GLPref");
    l.setTextLineText(3, (company ? company->toText() : QString()) + QLatin1Char('|') + m_period_label->text());
    // A reused ledger may still hold the rows of the last print, so they are fetched again. The
    // action comes last, when everything it prints is in place.
    l.reloadRows();
    l.setPrintAction(action);
}

// The filter dialog is kept for the life of the sheet, so it is not built again at each opening.
// Cancelling it touches nothing, and a save that fails returns before the new condition is taken.
void dlgDevalue::filter() {
    if (!m_filter)
        m_filter = std::make_unique<dlgFAFilter>(this);
    if (m_filter->exec() == QDialog::Accepted) {
        // The sheet is filled again: provisions typed and not saved are
        // asked about as closing asks, not dropped unseen.
        if (m_grid->editMode())
            m_grid->endEdit(true);
        if (m_changed && common::AskYesNo(u("您正在编辑的数据未保存，需要保存吗？"), 1) && !save())
            return;
        m_filterSql = m_filter->sqlWhere();
        fill();
    }
}

// The close button, Esc and, through QDialog, the close box all end up here. No drops the typed
// amounts; Yes closes only after a save that succeeded.
void dlgDevalue::reject() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    if (m_changed && common::AskYesNo(u("您正在编辑的数据未保存，需要保存吗？"), 1) && !save()) {
        return;
    }
    QDialog::reject();
}

void ShowImpairmentVoucherWizard(Db& db) {
    if (!CheckImpairmentRunAllowed(db))
        return;
    WizardTexts texts;
    texts.name = QStringLiteral("dlgDevalueVch");
    texts.title = u("计提减值准备");
    texts.introduction = u("为了合理分摊固定资产在使用中的价值减少，应当在期末时按一定的方法对固定资产计提减值准备。本指南将自动计算本期各固定资产应提的减值准备额，并编制转账凭证，将减值准备额分配到各个减值准备对方科目中。");
    texts.summary = u("结转减值准备费用");
    texts.ready = u("按完成按钮开始计提本期减值准备费用。");
    texts.working = u("正在计算本期减值准备...");
    texts.cancelQuestion = u("是否中断计提减值准备？");
    dlgAssetWizard wizard(texts,
                          [&db](const WizardRun& r) {
                              // Carries the wizard's choices and callbacks over into the option
                              // type of the run. Capturing db by reference holds because exec()
                              // below returns only when the wizard is done.
                              DepreciationRunOptions o;
                              o.group = r.group;
                              o.summary = r.summary;
                              o.cancelled = r.cancelled;
                              o.progress = r.progress;
                              RunImpairmentVoucher(db, o);
                          },
                          QApplication::activeWindow());
    wizard.exec();
}

void OpenImpairmentSheet() {
    // Provisions are booked as the period-end run of the asset ledger, ahead
    // of the depreciation: the same right as the depreciation.
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(2, 0, 4096, true))
        return;
    dlgDevalue sheet(*db, QApplication::activeWindow());
    sheet.exec();
}

}  // namespace qb::assets
