/*
 * Runs the modal window in which one account's budget is viewed and typed, and the small dialog
 * that derives a budget from another column. The constructor builds the grid, reads the account
 * and triggers the first load; after that, choosing a currency or item saves pending changes under
 * the old scope, then switches the scope and refills the grid. m_scope names the budget on screen
 * and must match the grid until that save is done. Summing children and deriving figures only
 * change cells; storing happens on OK or on a switch.
 */
#include "reports/budget/dlgBudget.h"

#include "basedata/lookup_lists.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"
#include "reports/warnings/warning_support.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::reports {

namespace {

constexpr int kYellow = 1;
constexpr double kActualLimit = 9999999999999.99;

QString AmountText(Money m) { return m.toString(2); }

// Cells hold text, so thousands separators are removed before parsing. A blank or unreadable cell
// counts as zero.
Money CellMoney(const EntryGrid& g, int row, int col) {
    const QString t = g.text(row, col).trimmed().remove(QLatin1Char(','));
    return t.isEmpty() ? Money{} : Money::parse(t).value_or(Money{});
}

}  // namespace

dlgBudget::dlgBudget(Db& db, const QString& account, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgBudget"));
    setWindowTitle(QStringLiteral("科目预算"));
    int year = 0;
    m_periods = std::max(1, db::PeriodsInYear(db, year));

    grid = new EntryGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setCols(6);
    grid->setRows(m_periods + 1);
    const char* headings[6] = {"期间", "上年实际", "上年预算", "本年实际", "本年预算", "调整数"};
    for (int c = 1; c <= 6; ++c) {
        grid->setColHeading(c, QString::fromUtf8(headings[c - 1]));
        grid->setColWidth(c, c == 1 ? 700 : 1700);
        if (c > 1) {
            grid->setColType(c, EntryCellType::Number);
            grid->setColNumberRange(c, -kActualLimit, kActualLimit, 2);
        }
    }
    grid->setColType(BudgetCol::Period, EntryCellType::StaticText);
    grid->setMarkColor(kYellow, QColor(255, 255, 192));
    for (int r = 1; r <= m_periods + 1; ++r) {
        grid->setText(r, BudgetCol::Period, r <= m_periods ? QString::number(r) : QStringLiteral("合计"));
        // Only the budget and adjustment cells of real periods stay open; the columns before them
        // and the total row are filled by code.
        for (int c = 1; c <= 6; ++c)
            grid->setLocked(r, c, c < BudgetCol::Budget || r > m_periods);
    }
    grid->setEnterAction(EntryGrid::EnterAction::None);
    // The total row follows every typed budget and adjustment.
    connect(grid, &EntryGrid::editModeChanged, this, [this](int, int, bool editing, bool changed) {
        if (!editing && changed)
            showTotals();
    });
    connect(grid, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            grid->endEdit(true);
            grid->setActiveCell(std::min(grid->activeRow() + 1, grid->rows()), BudgetCol::Budget);
            key = 0;
        } else if (key == Qt::Key_F12) {
            // Into the active cell, also with no edit open; the form's F12
            // fills only focused boxes.
            common::PasteNumberIntoActiveCell(*grid);
            key = 0;
        }
    });

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    lstObj = new QComboBox(this);
    lstObj->setObjectName(QStringLiteral("lstObj"));
    lblRate = new QLabel(QStringLiteral("汇率："), this);
    txtRate = new QLineEdit(this);
    txtRate->setObjectName(QStringLiteral("txtRate"));
    txtRate->setValidator(new QDoubleValidator(0, 1e9, 8, txtRate));
    btnSummary = new QPushButton(QStringLiteral("汇总下级科目"), this);
    btnSummary->setObjectName(QStringLiteral("btnSummary"));
    btnAuto = new QPushButton(QStringLiteral("自动编制预算..."), this);
    btnAuto->setObjectName(QStringLiteral("btnAuto"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one; here Enter is meant to move between fields.
    for (QPushButton* b : {btnSummary, btnAuto, btnOK, btnCancel})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("币别："), this));
    top->addWidget(lstCy, 1);
    auto* objLabel = new QLabel(QStringLiteral("核算项目："), this);
    objLabel->setObjectName(QStringLiteral("lblObj"));
    top->addWidget(objLabel);
    top->addWidget(lstObj, 1);
    top->addWidget(lblRate);
    top->addWidget(txtRate);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSummary);
    buttons->addWidget(btnAuto);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(820, 520);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The open cell is closed first, otherwise its text could be missing from the comparison
        // and the save. A refused or failed save leaves the window open; the all-currency view is
        // read-only and just closes.
        grid->endEdit(true);
        if (m_scope.currency != QLatin1String("*") && gridChanged() && !saveBudget())
            return;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSummary, &QPushButton::clicked, this, &dlgBudget::summarise);
    connect(btnAuto, &QPushButton::clicked, this, &dlgBudget::runAuto);
    for (QWidget* w : std::initializer_list<QWidget*>{lstCy, lstObj, txtRate})
        w->installEventFilter(this);

    // The account.
    m_account = ReadBudgetAccount(db, account);
    // For an unknown account fill() never runs, so gridChanged() answers false and OK closes the
    // window without a save.
    if (!m_account) {
        for (QWidget* w : std::initializer_list<QWidget*>{lstCy, lstObj, txtRate, btnSummary, btnAuto})
            w->setEnabled(false);
        common::PrepareForm(this, common::FormFlags::Dialog);
        return;
    }
    m_scope.account = m_account->code;
    m_scope.accountClass = m_account->cls;
    setWindowTitle(QStringLiteral("科目预算 - ") + BudgetFigureName(*m_account) + QStringLiteral("：") +
                   db::AccountFullName(db, m_account->code, 0, QStringLiteral("*"), false, false));
    basedata::FillAccountCurrencyCombo(lstCy, db, m_account->code, true);
    // One remembered rate per entry of the currency list, by index; 0 means that none is known
    // yet.
    m_rates.assign(std::size_t(std::max(lstCy->count(), 0)), 0.0);
    if (m_account->cls != 0 && m_account->detail) {
        basedata::FillItemList(lstObj, db, std::int32_t(m_account->cls), true, false, false, false);
        lstObj->setCurrentIndex(0);
    } else {
        lstObj->setEnabled(false);
        objLabel->setEnabled(false);
    }
    m_objIndex = lstObj->currentIndex();
    // Connected after the lists are filled, so filling them does not start a switch. The first
    // load is then made by one direct call, before anything is loaded that could need saving.
    connect(lstCy, &QComboBox::currentIndexChanged, this, &dlgBudget::currencyChanged);
    connect(lstObj, &QComboBox::currentIndexChanged, this, &dlgBudget::itemChanged);
    currencyChanged();
    common::PrepareForm(this, common::FormFlags::Dialog);
    grid->setActiveCell(1, BudgetCol::Budget);
    grid->setFocus();
}

// Fills only the two editable amounts; the other three stay zero, which is enough because
// comparing and saving read no others.
std::vector<BudgetPeriod> dlgBudget::typed() const {
    std::vector<BudgetPeriod> rows(static_cast<std::size_t>(m_periods));
    for (int p = 1; p <= m_periods; ++p) {
        rows[std::size_t(p - 1)].budget = CellMoney(*grid, p, BudgetCol::Budget);
        rows[std::size_t(p - 1)].adjust = CellMoney(*grid, p, BudgetCol::Adjust);
    }
    return rows;
}

// Compares the cells with a fresh read of the database, not with a copy kept from loading. For the
// base currency and "*" the rate plays no part, as BudgetBaseRowsAgree is then true.
bool dlgBudget::gridChanged() const {
    if (!m_loaded || !m_account)
        return false;
    const std::vector<BudgetPeriod> stored = LoadBudgetPeriods(m_db, *m_account, m_scope, m_periods);
    const std::vector<BudgetPeriod> now = typed();
    for (int i = 0; i < m_periods; ++i)
        if (now[std::size_t(i)].budget != stored[std::size_t(i)].budget ||
            now[std::size_t(i)].adjust != stored[std::size_t(i)].adjust)
            return true;
    // A corrected rate changes the base-currency rows even where no cell did.
    return !BudgetBaseRowsAgree(m_db, m_scope, txtRate->text().toDouble(), m_periods);
}

// Returns true only when the rows were stored, so a caller can stop on false and keep what was
// typed. The all-currency view gives false too although nothing went wrong, which itemChanged()
// allows for. A mismatch with the children is a question, not a bar: answering yes saves anyway.
bool dlgBudget::saveBudget() {
    if (!m_account || m_scope.currency == QLatin1String("*"))
        return false;
    grid->endEdit(true);
    const std::vector<BudgetPeriod> rows = typed();
    if (const auto sums = SumChildBudgets(m_db, *m_account, m_scope, m_periods)) {
        const QString periods = DifferingPeriods(rows, *sums);
        if (!periods.isEmpty()) {
            const QString tail = m_account->cls != 0 ? QStringLiteral("月份科目预算数与下设核算项目预算汇总数不相符, 是否继续？")
                                                     : QStringLiteral("月份预算数与下级科目预算汇总数不相符, 是否继续？");
            if (!common::AskYesNo(common::WrapText(periods + tail, 34), 0))
                return false;
        }
    }
    common::BeginWait();
    const auto saved = SaveBudget(m_db, m_scope, txtRate->text().toDouble(), rows);
    common::EndWait();
    if (!saved) {
        common::ShowInfo(saved.error().text);
        return false;
    }
    return true;
}

// Moves the window to the chosen currency. The save must come while m_scope and txtRate still
// describe the old one; then the old rate is put aside, the new one found, the scope changed and
// the grid refilled. m_switching stops the nested call that setCurrentIndex() causes when the list
// is put back.
void dlgBudget::currencyChanged() {
    if (m_switching)
        return;
    QString code = common::ComboItemCode(lstCy).trimmed();
    if (code.isEmpty())
        code = QStringLiteral("*");
    if (m_loaded && code.compare(m_scope.currency, Qt::CaseInsensitive) == 0)
        return;
    grid->endEdit(true);
    // Pending changes are saved first; a refused save keeps the grid and
    // puts the list back, so nothing typed is lost.
    if (m_loaded && m_scope.currency != QLatin1String("*") && gridChanged() && !saveBudget()) {
        m_switching = true;
        lstCy->setCurrentIndex(m_cyIndex);
        m_switching = false;
        return;
    }
    const int index = lstCy->currentIndex();
    const QString base = ReadSetCalendar(m_db).baseCurrency;
    const bool foreign = code != QLatin1String("*") && code.compare(base, Qt::CaseInsensitive) != 0;
    // Has to happen before the box is overwritten below. The rate is filed under the index being
    // left, so coming back to a currency without a stored budget still offers what was typed.
    if (m_cyIndex >= 0 && m_cyIndex < int(m_rates.size()))
        m_rates[std::size_t(m_cyIndex)] = txtRate->text().toDouble();
    if (foreign) {
        // The rate the stored budget was converted at; else the one typed for
        // the currency in this window; else the currency's opening rate.
        BudgetScope next = m_scope;
        next.currency = code;
        double rate = StoredBudgetRate(m_db, next, m_periods).value_or(0);
        // Each source is asked only if the one before gave no positive rate. If all fail, the box
        // shows 0, which SaveBudget refuses for a foreign currency.
        if (rate <= 0)
            rate = index >= 0 && index < int(m_rates.size()) ? m_rates[std::size_t(index)] : 0;
        if (rate <= 0) {
            auto v = m_db.scalar(QStringLiteral("SELECT FBegRate FROM GLCy WHERE FCyID = ?"), {code});
            rate = v && !v->isMissing() ? v->toDouble() : 0;
        }
        txtRate->setText(QString::number(rate, 'g', 10));
    }
    lblRate->setVisible(foreign);
    txtRate->setVisible(foreign);
    m_scope.currency = code;
    m_cyIndex = index;
    fill();
    const bool all = code == QLatin1String("*");
    for (int r = 1; r <= m_periods; ++r)
        for (int c : {BudgetCol::Budget, BudgetCol::Adjust}) {
            // Set anew on each switch: shut on entering "*", because SaveBudget refuses that
            // currency, and open again after leaving it.
            grid->setLocked(r, c, all);
            grid->setMark(r, c, all ? kYellow : 0);
        }
    btnAuto->setEnabled(!all);
    updateSummaryButton();
}

void dlgBudget::itemChanged() {
    if (m_switching)
        return;
    const QString key = common::ListItemKey(lstObj).trimmed();
    if (key.compare(m_scope.item, Qt::CaseInsensitive) == 0)
        return;
    grid->endEdit(true);
    // In the all-currency view saveBudget() answers false without trying, so the last test lets
    // the item change there instead of putting the list back.
    if (gridChanged() && !saveBudget() && m_scope.currency != QLatin1String("*")) {
        m_switching = true;
        lstObj->setCurrentIndex(m_objIndex);
        m_switching = false;
        return;
    }
    // An empty key means the account as a whole. From here on the rate lookup and fill() see the
    // new item; when it has no stored foreign amounts, the rate already in the box stays.
    m_scope.item = key.isEmpty() ? QStringLiteral("*") : key;
    m_objIndex = lstObj->currentIndex();
    // Each item's budget keeps the rate it was converted at.
    if (txtRate->isVisibleTo(this))
        if (const auto stored = StoredBudgetRate(m_db, m_scope, m_periods))
            txtRate->setText(QString::number(*stored, 'g', 10));
    fill();
    updateSummaryButton();
}

// Rewrites every amount column from the database and so drops whatever was typed; callers must
// save first and have m_scope set. m_loaded then lets gridChanged() start comparing.
void dlgBudget::fill() {
    if (!m_account)
        return;
    const std::vector<BudgetPeriod> rows = LoadBudgetPeriods(m_db, *m_account, m_scope, m_periods);
    for (int p = 1; p <= m_periods; ++p) {
        const BudgetPeriod& r = rows[std::size_t(p - 1)];
        grid->setText(p, BudgetCol::LastActual, AmountText(r.lastYearActual));
        grid->setText(p, BudgetCol::LastBudget, AmountText(r.lastYearBudget));
        grid->setText(p, BudgetCol::Actual, AmountText(r.actual));
        grid->setText(p, BudgetCol::Budget, AmountText(r.budget));
        grid->setText(p, BudgetCol::Adjust, AmountText(r.adjust));
    }
    showTotals();
    m_loaded = true;
}

// Adds the cells as shown, so unsaved typing is included. Balances get dashes, because twelve
// closing balances of 100.00 do not make a year's figure of 1,200.00.
void dlgBudget::showTotals() {
    if (!m_account)
        return;
    const int t = m_periods + 1;
    const bool balance = BudgetMeasuresBalance(*m_account);
    for (int c = BudgetCol::LastActual; c <= BudgetCol::Adjust; ++c) {
        Money sum;
        for (int p = 1; p <= m_periods; ++p)
            sum += CellMoney(*grid, p, c);
        grid->setText(t, c, balance ? QStringLiteral("----") : AmountText(sum));
    }
}

// Offers the button just where SumChildBudgets can have children to add: for a parent account, or
// for a detail account with items while the whole account is shown.
void dlgBudget::updateSummaryButton() {
    if (!m_account)
        return;
    if (m_scope.currency == QLatin1String("*")) {
        btnSummary->hide();
    } else if (m_account->detail) {
        const bool items = m_account->cls != 0 && m_scope.item == QLatin1String("*");
        btnSummary->setText(QStringLiteral("汇总核算项目"));
        btnSummary->setVisible(items);
    } else {
        btnSummary->setText(QStringLiteral("汇总下级科目"));
        btnSummary->show();
    }
}

// Takes over the children's sums as cell text only; they reach the database with the next save.
// Every period is overwritten, so one in which the children hold nothing turns to zero.
void dlgBudget::summarise() {
    if (!m_account)
        return;
    common::BeginWait();
    const auto sums = SumChildBudgets(m_db, *m_account, m_scope, m_periods);
    common::EndWait();
    if (!sums) {
        common::ShowInfo(m_account->detail ? QStringLiteral("下设的核算项目没有输入预算数，不能汇总。")
                                           : QStringLiteral("下级科目没有输入预算数，不能汇总。"));
        return;
    }
    if (!common::AskYesNo(common::WrapText(QStringLiteral("是否确认要将本科目的所有下级科目预算数汇总为本科目的预算数？"), 34), 1))
        return;
    for (int p = 1; p <= m_periods; ++p) {
        grid->setText(p, BudgetCol::Budget, AmountText(sums->budget[std::size_t(p - 1)]));
        grid->setText(p, BudgetCol::Adjust, AmountText(sums->adjust[std::size_t(p - 1)]));
    }
    showTotals();
}

// Sets the budget to the source column times the percentage: 1,234.50 at 110 gives 1,357.95.
// Clipping the range keeps the total row out. The adjustment is left alone, and a blank or
// unreadable source cell leaves its budget as it was.
void dlgBudget::autoBudget(int sourceCol, int percent, int firstRow, int lastRow) {
    for (int r = std::max(firstRow, 1); r <= std::min(lastRow, m_periods); ++r) {
        const QString text = grid->text(r, sourceCol).trimmed().remove(QLatin1Char(','));
        const std::optional<Money> source = Money::parse(text);
        if (text.isEmpty() || !source)
            continue;
        const std::optional<Money> scaled = Money::fromDouble(source->toDouble() * percent / 100.0);
        grid->setText(r, BudgetCol::Budget, AmountText(common::RoundMoney(scaled.value_or(Money{}))));
    }
    showTotals();
}

void dlgBudget::runAuto() {
    auto [first, last] = grid->blockRows();
    // A first row of 0 or less is taken as no selection and means all rows; the total row that
    // this includes is dropped by autoBudget().
    if (first <= 0) {
        first = 1;
        last = grid->rows();
    }
    dlgAutoBudget dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    autoBudget(dialog.sourceCol(), dialog.percent(), first, last);
}

// Watches the two lists and the rate box. Swallowing Enter there moves the focus on and keeps
// QDialog from acting on the key itself; Enter in the grid is handled through its keyDown signal.
bool dlgBudget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowBudgetWindow(Db& db, const QString& account, QWidget* parent) {
    dlgBudget window(db, account, parent);
    window.exec();
}

// Asks for a source column and a percentage and leaves the work to the caller, who reads both
// after exec(). The start values, last year's actual at 100 percent, copy the figures unchanged.
dlgAutoBudget::dlgAutoBudget(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAutoBudget"));
    setWindowTitle(QStringLiteral("自动编制预算 "));
    auto* frame = new QGroupBox(QStringLiteral("数据来源"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    const char* captions[3] = {"上年实际数", "上年预算数", "本年实际数"};
    for (int i = 0; i < 3; ++i) {
        optSource[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        optSource[i]->setObjectName(QStringLiteral("optSource%1").arg(i));
        frameLayout->addWidget(optSource[i]);
    }
    optSource[0]->setChecked(true);
    txtAdjRate = new QSpinBox(this);
    txtAdjRate->setObjectName(QStringLiteral("txtAdjRate"));
    txtAdjRate->setRange(0, 100000);
    txtAdjRate->setValue(100);
    auto* rateLabel = new QLabel(QStringLiteral("比例数(&R)："), this);
    rateLabel->setBuddy(txtAdjRate);
    auto* rate = new QHBoxLayout;
    rate->addWidget(rateLabel);
    rate->addWidget(txtAdjRate);
    rate->addWidget(new QLabel(QStringLiteral("(%)"), this));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(rate);
    layout->addLayout(buttons);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// The order of the captions in the constructor is the link to the columns here, so both must
// change together. The first button needs no test: it is the answer when neither other is checked.
int dlgAutoBudget::sourceCol() const {
    if (optSource[1]->isChecked())
        return BudgetCol::LastBudget;
    if (optSource[2]->isChecked())
        return BudgetCol::Actual;
    return BudgetCol::LastActual;
}

int dlgAutoBudget::percent() const { return txtAdjRate->value(); }

}  // namespace qb::reports
