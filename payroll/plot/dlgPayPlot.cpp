/*
 * Edits the notes and coins of each currency and the pay item tied to it, on a copy in
 * m_currencies that is saved only after ok has checked it. showCurrency puts one entry into the
 * grid and records it in m_shown; takeGrid writes the grid back to that entry. Grid edits
 * therefore have to be taken before m_shown moves on or the copy is used. m_filling is set while
 * code changes the controls and keeps the currency list and focus handlers from acting on it.
 */
#include "payroll/plot/dlgPayPlot.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "platform/current_error.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The leading number of a text; 0 when none.
Money LeadingNumber(const QString& text) {
    // "12.5x" gives 12.5 and "1,000" gives 1, as the match ends at the comma.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return Money();
    return Money::parse(m.captured(0).trimmed()).value_or(Money());
}

}  // namespace

dlgPayPlot::dlgPayPlot(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgPayPlot"));
    setWindowTitle(u("工资配款"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    lstItem = new QComboBox(this);
    lstItem->setObjectName(QStringLiteral("lstItem"));
    top->addWidget(new QLabel(u("币别："), this), 0, 0);
    top->addWidget(lstCy, 0, 1);
    top->addWidget(new QLabel(u("对应工资项目："), this), 1, 0);
    top->addWidget(lstItem, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);
    grid = new EntryGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setCols(2);
    grid->setColHeading(1, u("名称"));
    grid->setColHeading(2, u("面值"));
    grid->setColType(1, EntryCellType::Text, 20);
    grid->setColType(2, EntryCellType::Number);
    grid->setColNumberRange(2, -99999999, 99999999, 2, false);
    grid->setColWidth(1, 2000);
    grid->setColWidth(2, 1600);
    grid->setGrowOnLastRow(true);
    grid->installEventFilter(this);
    layout->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = common::Button(this, "btnOK", u("确定"));
    btnOK->setEnabled(false);
    btnCancel = common::Button(this, "btnCancel", u("取消"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &dlgPayPlot::ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (auto q = db.prepare(QStringLiteral("SELECT FItemID, coalesce(FItemName, '') FROM PAItem WHERE "
                                           "coalesce(FDeleted, 0) = 0 AND coalesce(FIsPayrollData, 0) <> 0 ORDER BY FSNO"))) {
        (void)q->forEach([&] { m_items.emplace_back(int(q->getInt(0)), q->getText(1)); });
    }
    ClearCurrentError();
    // A failed read lands here as well. m_loaded stays false, and btnOK stays disabled because the
    // handlers that enable it are not connected yet.
    if (m_items.empty()) {
        common::ShowInfo(u("没有用工资数据项目"));
        return;
    }
    for (const auto& [id, name] : m_items)
        lstItem->addItem(name, id);
    auto all = ReadPlotCurrencies(db);
    ClearCurrentError();
    if (all)
        m_currencies = std::move(*all);
    for (const PlotCurrency& c : m_currencies)
        lstCy->addItem(c.name);
    m_loaded = true;
    // Connected after the list is filled, since adding the first entry already changes the index.
    // When the signal comes, m_shown still names the currency being left, so takeGrid stores under
    // that one before showCurrency moves on.
    connect(lstCy, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        takeGrid();
        showCurrency(index);
    });
    // activated comes from the user's choice alone, so showCurrency setting the index does not
    // enable btnOK.
    connect(lstItem, &QComboBox::activated, this, [this](int index) {
        if (m_shown < 0)
            return;
        m_currencies[std::size_t(m_shown)].payItem = lstItem->itemData(index).toInt();
        btnOK->setEnabled(true);
    });
    connect(grid, &EntryGrid::editModeChanged, this, [this](int, int, bool editing, bool changed) {
        if (!editing && changed)
            btnOK->setEnabled(true);
    });
    // The list already stands at 0, so no signal will show the first currency.
    if (!m_currencies.empty())
        showCurrency(0);
    resize(420, 360);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgPayPlot::showCurrency(int index) {
    // Set before the range check: with -1, takeGrid and the item list's handler do nothing.
    m_shown = index;
    if (index < 0 || index >= int(m_currencies.size()))
        return;
    const PlotCurrency& c = m_currencies[std::size_t(index)];
    m_filling = true;
    lstItem->setCurrentIndex(lstItem->findData(c.payItem));
    // One row more than there are notes, left blank for a new one; three notes give four rows.
    grid->setRows(int(c.notes.size()) + 1);
    for (int r = 1; r <= grid->rows(); ++r) {
        grid->setText(r, 1, r <= int(c.notes.size()) ? c.notes[std::size_t(r - 1)].name : QString());
        grid->setText(r, 2, r <= int(c.notes.size()) ? c.notes[std::size_t(r - 1)].value.toString(2) : QString());
    }
    m_filling = false;
}

void dlgPayPlot::takeGrid() {
    if (m_shown < 0 || m_shown >= int(m_currencies.size()))
        return;
    // An edit still open ends first, because the loop reads the cells.
    grid->endEdit(true);
    std::vector<NoteDenomination> notes;
    for (int r = 1; r <= grid->rows(); ++r) {
        const QString name = grid->text(r, 1).trimmed();
        // A row without a name is dropped, even if it has a value.
        if (!name.isEmpty())
            notes.push_back({name, LeadingNumber(grid->text(r, 2))});
    }
    SortDenominations(notes);
    m_currencies[std::size_t(m_shown)].notes = std::move(notes);
}

bool dlgPayPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid && event->type() == QEvent::FocusOut && !m_filling) {
        // Leaving the grid sorts what it holds (not while an editor of the
        // grid itself takes the focus).
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, once the focus change is complete and the new focus widget
            // can be asked for.
            if (grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()))
                return;
            takeGrid();
            showCurrency(m_shown);
        });
    }
    return QDialog::eventFilter(watched, event);
}

void dlgPayPlot::ok() {
    takeGrid();
    if (auto f = CheckPlotSetup(m_currencies)) {
        common::ShowInfo(f->message);
        // Mutes the list's handler, which would take the grid a second time. showCurrency is
        // called directly and also brings the grid into the sorted order of the checked notes.
        m_filling = true;
        lstCy->setCurrentIndex(f->currency);
        m_filling = false;
        showCurrency(f->currency);
        grid->setFocus();
        // f->row counts from 0 and grid rows from 1, so row 2 is grid row 3.
        grid->setActiveCell(f->row + 1, f->valueCell ? 2 : 1);
        return;
    }
    // After a failed save the dialog stays open with its entries.
    if (auto r = SavePlotSetup(m_db, m_currencies); !r) {
        ClearCurrentError();
        common::ShowInfo(u("保存过程中发生错误,设置没有被保存"));
        return;
    }
    accept();
}

}  // namespace qb::payroll
