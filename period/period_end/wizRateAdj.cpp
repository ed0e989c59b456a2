/*
 * Walks the user through the period-end exchange-rate adjustment and starts the run. mayOpen()
 * turns the user away before a wizard is built; the constructor then builds the pages and fills
 * the grid from GLCy. next() checks the page being left and, on the last one, calls run(), which
 * hands request() to AdjustExchangeRates. m_class is set by exchangeAccountChanged() and decides
 * whether the item is shown and checked, and m_tag carries the wish for the table out to
 * OpenRateAdjustment().
 */
#include "period/period_end/wizRateAdj.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "period/period_end/frmRateAdj.h"
#include "period/period_end/period_end_support.h"
#include "period/period_end/pnl_transfer.h"
#include "period/wizard_widgets.h"
#include "platform/current_error.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid rows and columns count from 1, while the headings array and m_shownRates count from 0,
// hence the index shifts by one below.
constexpr int ColCode = 1, ColName = 2, ColBegin = 3, ColEnd = 4;

}  // namespace

wizRateAdj::wizRateAdj(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("wizRateAdj"));
    setWindowTitle(u("期末调汇"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The order of the addWidget calls on this stack fixes the page numbers: 0 introduction, 1
    // rates, 2 account, 3 options. showPage() and next() test these numbers literally, so a page
    // put in between means changing both.
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* intro = new QWidget(m_pages);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(WrappedLabel(
        u("期末时，各外币账户的外币余额应根据期末汇率折合为记账本位币，作为外币账户的期末本位币余额。调整后的本位币余额与账面余额的差额作为汇兑损益记入财务费用。"),
        intro));
    introLayout->addWidget(WrappedLabel(u("在开始期末调汇之前，最好将所有的凭证过账。"), intro));
    introLayout->addStretch();
    m_pages->addWidget(intro);

    auto* rates = new QWidget(m_pages);
    auto* ratesLayout = new QVBoxLayout(rates);
    ratesLayout->addWidget(
        WrappedLabel(u("请检查每种外币的期末汇率与下表中列出的是否一致，如果不一致，你可以修改它们。"), rates));
    m_grid = new EntryGrid(rates);
    m_grid->setObjectName(QStringLiteral("grdCy"));
    m_grid->setCols(4);
    const char* headings[] = {"币别代码", "币别名称", "期初汇率", "期末汇率"};
    for (int c = 1; c <= 4; ++c)
        m_grid->setColHeading(c, u(headings[c - 1]));
    m_grid->setColType(ColEnd, EntryCellType::Number);
    // Rates take as many decimals as the currency list gives them; the
    // column is wide enough to show all ten.
    m_grid->setColNumberRange(ColEnd, 0, 999999, 10, false);
    m_grid->setColWidth(ColEnd, 2000);
    m_grid->setMarkColor(1, QColor(255, 255, 192));
    ratesLayout->addWidget(m_grid, 1);
    m_pages->addWidget(rates);
    // rowLeft() judges a row when the cursor moves to another one; next() repeats the check for
    // the row the cursor never left.
    connect(m_grid, &EntryGrid::leaveCell, this, &wizRateAdj::rowLeft);
    // Enter on the last rate, once it is typed, goes on as 前进 does.
    NextOnEnterAtLastRow(m_grid, this, [this] { next(); });

    auto* account = new QWidget(m_pages);
    auto* accountLayout = new QVBoxLayout(account);
    accountLayout->addWidget(WrappedLabel(u("请输入“汇兑损益”科目的代码："), account));
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(u("汇兑损益："), account), 0, 0);
    m_exchange = new QLineEdit(account);
    m_exchange->setObjectName(QStringLiteral("txtExchAc"));
    form->addWidget(m_exchange, 0, 1);
    auto* lookExchange = LookUpButton("btnLookExchAc", account);
    form->addWidget(lookExchange, 0, 2);
    m_clsCaption = new QLabel(u("核算项目："), account);
    m_clsCaption->setObjectName(QStringLiteral("lblCls"));
    m_clsName = new QLabel(account);
    m_clsName->setObjectName(QStringLiteral("lblObjID"));
    m_item = new QLineEdit(account);
    m_item->setObjectName(QStringLiteral("txtObjID"));
    m_lookItem = LookUpButton("btnLookObj", account);
    form->addWidget(m_clsCaption, 1, 0);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(m_clsName);
    itemRow->addWidget(m_item, 1);
    form->addLayout(itemRow, 1, 1);
    form->addWidget(m_lookItem, 1, 2);
    accountLayout->addLayout(form);
    accountLayout->addStretch();
    m_pages->addWidget(account);
    // The filter lets eventFilter() see F7 before the line edits handle it.
    m_exchange->installEventFilter(this);
    m_item->installEventFilter(this);
    connect(m_exchange, &QLineEdit::textChanged, this, &wizRateAdj::exchangeAccountChanged);
    connect(lookExchange, &QPushButton::clicked, this, &wizRateAdj::lookUpExchangeAccount);
    connect(m_lookItem, &QPushButton::clicked, this, &wizRateAdj::lookUpItem);

    auto* options = new QWidget(m_pages);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(WrappedLabel(
        u("下面将根据你所设置的外币账户期末汇率对需要进行期末调汇的科目生成一张转账凭证，并输出汇率调整表。"), options));
    optionsLayout->addWidget(new QLabel(u("你可以选择以下选项："), options));
    m_makeVoucher = new QCheckBox(u("生成转账凭证"), options);
    m_makeVoucher->setObjectName(QStringLiteral("optGenVch"));
    m_makeVoucher->setChecked(true);
    optionsLayout->addWidget(m_makeVoucher);
    auto* voucherForm = new QGridLayout;
    m_group = AddVoucherGroupRow(m_db, voucherForm, 0, options).list;
    voucherForm->addWidget(new QLabel(u("凭证摘要："), options), 1, 0);
    m_summary = new QLineEdit(u("结转汇兑损益"), options);
    m_summary->setObjectName(QStringLiteral("txtVchExp"));
    voucherForm->addWidget(m_summary, 1, 1);
    optionsLayout->addLayout(voucherForm);
    m_report = new QCheckBox(u("输出汇率调整表"), options);
    m_report->setObjectName(QStringLiteral("optReport"));
    m_report->setChecked(true);
    optionsLayout->addWidget(m_report);
    m_progress = new QProgressBar(options);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->hide();
    optionsLayout->addWidget(m_progress);
    m_status = new QLabel(u("按“完成”按钮开始期末调汇"), options);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    optionsLayout->addWidget(m_status);
    optionsLayout->addStretch();
    m_pages->addWidget(options);
    // The box was checked before this connection and both fields start enabled, so the handler has
    // later changes alone to deal with.
    connect(m_makeVoucher, &QCheckBox::toggled, this, [this](bool on) {
        m_summary->setEnabled(on);
        m_group->setEnabled(on);
    });

    const WizardButtons buttons = AddWizardButtonRow(layout, this, "btnPrev", "btnNext", u("前进 >"));
    m_prev = buttons.back;
    m_next = buttons.next;
    m_cancel = buttons.cancel;
    connect(m_next, &QPushButton::clicked, this, &wizRateAdj::next);
    connect(m_prev, &QPushButton::clicked, this, &wizRateAdj::previous);
    // An empty tag keeps OpenRateAdjustment() from opening the table after a cancel.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });

    // The foreign currencies in code order, their rates to check.
    QString base = PrefColumn(m_db, "FBaseCy").toText();
    struct Row {
        QString code, name;
        Value begin, end;
    };
    // Rows are collected first because the grid needs its row count before cells are set. The base
    // currency is left out by a comparison that ignores case, so a base of "rmb" also drops a
    // currency stored as "RMB".
    std::vector<Row> rows;
    if (auto q = m_db.prepare("SELECT FCyID, FCyName, FBegRate, FEndRate FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID")) {
        (void)q->forEach([&] {
            if (q->getText(0).compare(base, Qt::CaseInsensitive) != 0)
                rows.push_back({q->getText(0), q->getText(1), q->value(2), q->value(3)});
        });
    }
    m_grid->setRows(int(rows.size()));
    for (int r = 1; r <= int(rows.size()); ++r) {
        const Row& row = rows[std::size_t(r - 1)];
        m_grid->setText(r, ColCode, row.code);
        m_grid->setText(r, ColName, row.name);
        // Fifteen significant digits give a readable text but can lose the tail of a double: a
        // stored 1/7 shows as 0.142857142857143, which is not the same number when read back. A
        // missing rate shows as an empty cell.
        auto rateText = [](const Value& v) { return v.isMissing() ? QString() : QString::number(v.toDouble(), 'g', 15); };
        m_grid->setText(r, ColBegin, rateText(row.begin));
        m_grid->setText(r, ColEnd, rateText(row.end));
        // Entry r - 1 belongs to grid row r. request() depends on this pairing, so the rows must
        // not be sorted or removed after filling.
        m_shownRates.push_back({rateText(row.end), row.end.isMissing() ? 0.0 : row.end.toDouble()});
        // Code, name and opening rate are locked and take mark 1, the pale yellow set above, which
        // leaves the end rate as the one column to edit.
        for (int c = ColCode; c <= ColBegin; ++c) {
            m_grid->setLocked(r, c, true);
            m_grid->setMark(r, c, 1);
        }
    }
    if (!rows.empty())
        m_grid->setActiveCell(1, ColEnd);

    // setText() emits textChanged only when the text really changes, so with no account in the
    // preferences nothing would fire. The direct call below then sets m_class and hides the item
    // controls.
    m_exchange->setText(PrefColumn(m_db, "FExchAc").toText().trimmed());
    exchangeAccountChanged();
    ClearCurrentError();
    resize(560, 400);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Tests run in the order open voucher, no foreign currency, no balances to adjust, and the first
// that applies shows its message and returns false.
bool wizRateAdj::mayOpen(Db& db) {
    const int period = int(PrefColumn(db, "FCurrPeriod").toInt());
    // The run's own rule, so that a wizard that opens can be finished.
    auto open = HasOpenRateAdjustmentVoucher(db, period);
    // Only a definite yes refuses here; a lookup that failed falls through to the next tests, and
    // the currency count below is treated the same way.
    if (open && *open) {
        common::ShowInfo(u(kRateAdjRerunText));
        return false;
    }
    // The coalesce matters when FBaseCy is NULL: comparing FCyID with NULL yields NULL for each
    // row, the count would be 0, and a set with foreign currencies would be refused.
    common::BeginWait();
    // Foreign currencies counted as such: a set need not hold a "*" row.
    auto currencies = db.scalar("SELECT COUNT(*) FROM GLCy WHERE FCyID <> '*' AND FCyID <> "
                                "(SELECT coalesce(FBaseCy, '') FROM GLPref)");
    common::EndWait();
    if (currencies && currencies->toInt() == 0) {
        common::ShowInfo(u("贵公司没有外币业务，没有必要进行期末调汇。"));
        return false;
    }
    if (!HasRateAdjustmentBalances(db)) {
        // The adjustment reads the posted balances: foreign business still
        // in unposted vouchers is named as such, not as no business at all.
        const bool unposted = HasUnpostedRateAdjustmentEntries(db);
        common::ShowInfo(common::WrapText(unposted ? u(kRateAdjUnpostedText)
                                                   : u("本期没有外币业务，没有必要进行期末调汇。"),
                                          34));
        ClearCurrentError();
        return false;
    }
    ClearCurrentError();
    return true;
}

int wizRateAdj::page() const {
    return m_pages->currentIndex();
}

// Moves to a page and brings the buttons in line with it: no way back from page 0, and the finish
// caption on page 3. Pages 1 and 2 also put the focus on the control to fill in.
void wizRateAdj::showPage(int page) {
    m_pages->setCurrentIndex(page);
    m_prev->setEnabled(page > 0);
    m_next->setText(page == 3 ? u("完成") : u("前进 >"));
    if (page == 1)
        m_grid->setFocus();
    else if (page == 2)
        m_exchange->setFocus();
}

// A row number outside the grid passes, so leaving no real row raises no message. Within the grid
// the rate must be above 0; 0 itself fails.
bool wizRateAdj::rateOk(int row) {
    if (row < 1 || row > m_grid->rows() || m_grid->value(row, ColEnd) > 0)
        return true;
    // The message box takes the focus and runs its own event loop, which can make the grid report
    // a left cell again. The flag keeps that from stacking a second message on the first.
    if (!m_warning) {
        m_warning = true;
        common::ShowInfo(u("期末汇率必须是一个正数。"));
        m_warning = false;
    }
    return false;
}

// Moves within a row are free. m_warning is tested before rateOk(), so a cell change caused by the
// message itself is ignored.
void wizRateAdj::rowLeft(int row, int col, int newRow, int newCol) {
    (void)col;
    (void)newCol;
    if (newRow == row || m_warning || rateOk(row))
        return;
    // Back to the rate that must be set.
    QTimer::singleShot(0, this, [this, row] { m_grid->setActiveCell(row, ColEnd); });
}

void wizRateAdj::next() {
    if (page() == 1) {
        // The open edit is ended before the loop reads the cells. The loop covers rows that
        // rowLeft() did not judge, such as the sole row of a grid with one currency, and stops at
        // the first bad rate with the cursor on it.
        m_grid->endEdit(true);
        for (int r = 1; r <= m_grid->rows(); ++r) {
            if (!rateOk(r)) {
                m_grid->setActiveCell(r, ColEnd);
                m_grid->setFocus();
                return;
            }
        }
    }
    if (page() == 2 && !checkExchangeAccount())
        return;
    if (page() == 3) {
        run();
        return;
    }
    showPage(page() + 1);
}

void wizRateAdj::previous() {
    if (page() > 0)
        showPage(page() - 1);
}

// Tests go from the account to its item, and each failure shows one message and keeps the wizard
// on the page. The item is required only when exchangeAccountChanged() found an item class for the
// account.
bool wizRateAdj::checkExchangeAccount() {
    const QString code = m_exchange->text().trimmed();
    if (code.isEmpty()) {
        common::ShowInfo(u("请输入“汇兑损益”科目的代码。"));
        return false;
    }
    if (!db::IsDetailAccount(m_db, code)) {
        common::ShowInfo(u("“汇兑损益”科目必须是一个明细科目。"));
        return false;
    }
    if (db::IsMultiClassAccount(m_db, code)) {
        common::ShowInfo(u("“汇兑损益”科目不能是多核算科目。"));
        m_exchange->setFocus();
        return false;
    }
    if (m_class > 0 && !m_clsName->text().isEmpty()) {
        const QString item = m_item->text().trimmed();
        if (item.isEmpty()) {
            common::ShowInfo(u("请输入核算项目代码。"));
            return false;
        }
        auto found = m_db.scalar("SELECT EXISTS (SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?)", {m_class, item});
        ClearCurrentError();
        // A query that failed is answered like an item that does not exist, so the page is not
        // left on an unverified item.
        if (!found || !found->toBool()) {
            common::ShowInfo(u("核算项目") + item + u("不属于核算项目类别") + m_clsName->text() + u("。"));
            return false;
        }
    }
    return true;
}

// Runs on each change of the text, so it meets half-typed codes: these are usually no detail
// account, give class 0 and hide the item controls until the code is complete.
void wizRateAdj::exchangeAccountChanged() {
    const QString code = m_exchange->text().trimmed();
    int cls = 0;
    if (!code.isEmpty() && db::IsDetailAccount(m_db, code)) {
        // m_class also keeps its earlier value here; checkExchangeAccount() refuses such an
        // account before it looks at m_class.
        if (db::IsMultiClassAccount(m_db, code)) {
            ClearCurrentError();
            return;  // the item controls keep their state
        }
        auto v = m_db.scalar("SELECT coalesce(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {code});
        cls = v ? int(v->toInt()) : 0;
    }
    m_class = cls;
    if (cls > 0)
        m_clsName->setText(db::GetItemClassName(m_db, cls));
    for (QWidget* w : std::initializer_list<QWidget*>{m_clsCaption, m_clsName, m_item, m_lookItem})
        w->setVisible(cls > 0);
    ClearCurrentError();
}

void wizRateAdj::lookUpExchangeAccount() {
    m_exchange->setFocus();
    QString code = m_exchange->text().trimmed();
    bool detailOnly = false;
    if (db::PickAccount(m_db, code, detailOnly)) {
        m_exchange->setText(code);
        exchangeAccountChanged();
    }
    ClearCurrentError();
}

void wizRateAdj::lookUpItem() {
    m_item->setFocus();
    QString code = m_item->text().trimmed();
    bool detailOnly = false;
    if (db::PickItemOfClass(m_db, m_class, code, detailOnly))
        m_item->setText(code);
    ClearCurrentError();
}

// Collects the settings of the pages without checking them; next() has done that by the time run()
// asks.
RateAdjustmentRequest wizRateAdj::request() const {
    RateAdjustmentRequest r;
    for (int row = 1; row <= m_grid->rows(); ++row) {
        double rate = m_grid->value(row, ColEnd);
        // An unchanged text stands for the stored rate: with 1/7 stored and 0.142857142857143 on
        // show, the run gets the full 1/7. Once the text differs, the number in the cell counts.
        if (const std::size_t i = std::size_t(row - 1); i < m_shownRates.size() && m_grid->text(row, ColEnd) == m_shownRates[i].text)
            rate = m_shownRates[i].rate;
        r.rates.emplace_back(m_grid->text(row, ColCode), rate);
    }
    r.exchangeAccount = m_exchange->text();
    r.exchangeItem = m_item->text();
    r.makeVoucher = m_makeVoucher->isChecked();
    r.group = m_group->currentText();
    r.summary = m_summary->text();
    r.showTable = m_report->isChecked();
    return r;
}

// The buttons are disabled during the run so that a second click cannot start another one or
// change the page. They come back before the outcome is judged, because a run that is not Done
// leaves the dialog open for another try.
void wizRateAdj::run() {
    m_next->setEnabled(false);
    m_prev->setEnabled(false);
    const RunFeedback feedback = RunFeedbackOn(m_progress, m_status, 64);
    m_result = AdjustExchangeRates(m_db, request(), feedback);
    m_progress->hide();
    m_next->setEnabled(true);
    m_prev->setEnabled(true);
    if (m_result.outcome != RunOutcome::Done) {
        m_status->setText(u("按“完成”按钮开始期末调汇"));
        return;  // on the last page with every setting
    }
    if (m_result.showTable)
        m_tag = QStringLiteral("Report");
    accept();
}

void wizRateAdj::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()) || common::HandleCalculatorKeys(this, event->key()))
        return;
    QDialog::keyPressEvent(event);
}

// Returning true consumes F7, so the line edit does not see it; other keys and events go on to
// QDialog.
bool wizRateAdj::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == m_exchange) {
            lookUpExchangeAccount();
            return true;
        }
        if (watched == m_item) {
            lookUpItem();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The access right is tested before the database is touched. exec() blocks until the wizard
// closes, and the tag is read after that, so the table opens once the dialog is no longer on
// screen.
void OpenRateAdjustment() {
    if (!admin::HasAccess(0, 2, 16, true))
        return;
    Db* db = db::CurrentDb();
    if (!db || !wizRateAdj::mayOpen(*db))
        return;
    wizRateAdj wizard(*db, QApplication::activeWindow());
    wizard.exec();
    if (wizard.tag() == QLatin1String("Report"))
        OpenRateAdjustmentTable(true);
}

}  // namespace qb::period
