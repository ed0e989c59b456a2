/*
 * Builds a small modal window around a read-only table and fills it from balances the caller has
 * already worked out. ShowAccountBalance creates the dialog, passes the view to fill and then
 * blocks in exec until the user closes it. The constructor fixes one name row and eight amount
 * rows, while fill sets the number of columns and writes the cells. The order of kRowCaptions must
 * match the order of the amounts in each line, because both are indexed by the same row number.
 */
#include "books/balances/dlgAcctBal.h"

#include "common/form_helpers.h"
#include "voucher/entry_balance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::books {

namespace {

const char* const kRowCaptions[] = {"期初借方", "期初贷方", "本期借方", "本期贷方",
                                    "本年累计借方", "本年累计贷方", "期末借方", "期末贷方"};

// Amounts with thousands separators and two decimals; zero stays blank.
QString amountText(Money m) {
    // For -1234567.50 the sign is taken off first, the whole part 1234567 becomes 1,234,567, and
    // the sign and .50 are put back, giving -1,234,567.50.
    if (m.isZero())
        return {};
    const QString plain = m.toString(2);
    const bool negative = plain.startsWith(u'-');
    const QString digits = negative ? plain.mid(1) : plain;
    const int point = int(digits.indexOf(u'.'));
    QString whole = digits.left(point);
    // Commas go in from the right, so an insertion does not shift the positions still to come.
    // Stopping above 0 keeps 123 from turning into ,123.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + digits.mid(point);
}

}  // namespace

dlgAcctBal::dlgAcctBal(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAcctBal"));
    setWindowTitle(QStringLiteral("科目余额"));
    auto* top = new QVBoxLayout(this);
    auto* labels = new QGridLayout;
    auto caption = [this, labels](const char* name, const QString& text, QLabel*& value, int row) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        value = new QLabel(this);
        labels->addWidget(l, row, 0);
        labels->addWidget(value, row, 1);
    };
    caption("Label1", QStringLiteral("会计科目："), lblAcctName, 0);
    caption("Label2", QStringLiteral("会计期间："), lblPeriod, 1);
    caption("Label3", QStringLiteral("币别："), lblCy, 2);
    lblAcctName->setObjectName(QStringLiteral("lblAcctName"));
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lblCy->setObjectName(QStringLiteral("lblCy"));
    labels->setColumnStretch(1, 1);
    top->addLayout(labels);

    grid = new QTableWidget(1 + 8, 1, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setVerticalHeaderItem(kNameRow, new QTableWidgetItem(QStringLiteral("科目名称")));
    for (int r = 0; r < 8; ++r)
        grid->setVerticalHeaderItem(r + 1, new QTableWidgetItem(QString::fromUtf8(kRowCaptions[r])));
    grid->setMinimumSize(420, 300);
    top->addWidget(grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnColse = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnColse->setObjectName(QStringLiteral("btnColse"));
    btnColse->setDefault(true);
    buttons->addWidget(btnColse);
    top->addLayout(buttons);
    connect(btnColse, &QPushButton::clicked, this, &QDialog::accept);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgAcctBal::fill(const voucher::AccountBalanceView& view) {
    // The constructor must already have set this header item, since the pointer is used unchecked.
    grid->verticalHeaderItem(kNameRow)->setText(view.heading);
    // An empty view still gets one column, so the table keeps its shape with blank cells.
    grid->setColumnCount(std::max<int>(1, int(view.lines.size())));
    for (int c = 0; c < int(view.lines.size()); ++c) {
        const voucher::AccountBalanceLine& line = view.lines[std::size_t(c)];
        grid->setItem(kNameRow, c, new QTableWidgetItem(line.name));
        for (int r = 0; r < 8; ++r) {
            auto* cell = new QTableWidgetItem(amountText(line.amounts[std::size_t(r)]));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so a repeated
            // fill does not leak.
            grid->setItem(r + 1, c, cell);
        }
    }
    grid->resizeColumnsToContents();
    // Sizing to contents comes first; this pass then widens narrow columns to 130 pixels and
    // leaves wider ones alone.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, std::max(grid->columnWidth(c), 130));
    lblAcctName->setText(view.accountName);
    lblPeriod->setText(view.period);
    lblCy->setText(view.currency);
}

void ShowAccountBalance(const voucher::AccountBalanceView& view, QWidget* parent) {
    dlgAcctBal dialog(parent);
    dialog.fill(view);
    dialog.exec();
}

}  // namespace qb::books
