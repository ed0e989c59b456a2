/*
 * Edits a list of accessories in a table and hands it back as a vector with one entry per grid
 * row. setRows writes text items, the delegate edits them through number editors, and rows()
 * parses the same texts again. The item texts are thus the state everything shares, and what
 * numberText writes must stay readable for CellNumber. Enter on the grid and the T button both
 * lead to nextCell, which extends the table at its end.
 */
#include "assets/dlgFAExtra.h"

#include "common/widget_helpers.h"
#include "common/form_helpers.h"
#include "platform/entry_form/amount_box.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString cell(const QTableWidget* grid, int r, int c) {
    // A cell that was not filled has no item, so null reads as an empty text.
    const QTableWidgetItem* item = grid->item(r, c);
    return item ? item->text() : QString();
}

QString numberText(double v) {
    // Zero becomes a blank cell, which CellNumber reads back as 0. Fifteen digits keep binary
    // noise out: 0.1 + 0.2 is written as 0.3.
    return v == 0 ? QString() : QString::number(v, 'g', 15);
}

// These positions must match the headers, the cells array in setRows and the reads in rows().
constexpr int kQtyColumn = 3;
constexpr int kAmountColumn = 4;

// The quantity and amount cells are number cells: their editors take a
// number only (the amount as the amount boxes do, to the cent), and what
// they leave in the cell is that number's plain text, read back whole.
class NumberCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() == kAmountColumn) {
            auto* box = new AmountBox(parent);
            box->setFrame(false);
            return box;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (index.column() == kQtyColumn) {
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                auto* v = new QDoubleValidator(-1e15, 1e15, 6, line);
                v->setNotation(QDoubleValidator::StandardNotation);
                v->setLocale(QLocale::c());
                line->setValidator(v);
            }
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<AmountBox*>(editor)) {
            box->setValue(CellAmount(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<AmountBox*>(editor)) {
            model->setData(index, box->hasAmount() ? box->value().toString(2) : QString(), Qt::EditRole);
            return;
        }
        if (index.column() == kQtyColumn) {
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                // Brings the typed text into one form: 007.50 becomes 7.5, and 0 becomes a blank
                // cell.
                model->setData(index, numberText(CellNumber(line->text())), Qt::EditRole);
                return;
            }
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

}  // namespace

double CellNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : 0;
}

Money CellAmount(const QString& text) {
    return AmountBox::readAmount(text).value_or(Money());
}

dlgFAExtra::dlgFAExtra(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgFAExtra"));
    setWindowTitle(u("固定资产附属设备"));
    m_grid = new QTableWidget(100, 5, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setHorizontalHeaderLabels({u("名称"), u("规格"), u("单位"), u("数量"), u("金额")});
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // setItemDelegate does not take ownership, so the grid is made the parent and deletes the
    // delegate.
    m_grid->setItemDelegate(new NumberCells(m_grid));
    m_grid->installEventFilter(this);
    auto* tab = common::Button(this, "btnTab", QStringLiteral("T"));
    tab->setFocusPolicy(Qt::NoFocus);
    auto* close = common::Button(this, "btnClose", u("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tab);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    connect(tab, &QPushButton::clicked, this, &dlgFAExtra::nextCell);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(620, 360);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgFAExtra::setRows(const std::vector<Accessory>& rows) {
    // Clearing comes first because skipped rows set no items and would keep the old ones. A
    // nameless row stays blank at its own position: given A, a nameless one and C, C lands in row
    // 2, not row 1.
    m_grid->clearContents();
    m_grid->setRowCount(std::max(100, int(rows.size())));
    for (int r = 0; r < int(rows.size()); ++r) {
        const Accessory& a = rows[size_t(r)];
        if (a.name.trimmed().isEmpty())
            continue;
        const QString cells[] = {a.name, a.model, a.unit, numberText(a.qty),
                                 a.amount.isZero() ? QString() : a.amount.toString(2)};
        for (int c = 0; c < 5; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

std::vector<Accessory> dlgFAExtra::rows() const {
    // Blank rows are included, so entry r is grid row r and the caller meets entries with an empty
    // name. Text in an open editor counts once setModelData has stored it.
    std::vector<Accessory> out(size_t(m_grid->rowCount()));
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        Accessory& a = out[size_t(r)];
        a.name = cell(m_grid, r, 0).trimmed();
        a.model = cell(m_grid, r, 1).trimmed();
        a.unit = cell(m_grid, r, 2).trimmed();
        a.qty = CellNumber(cell(m_grid, r, kQtyColumn));
        a.amount = CellAmount(cell(m_grid, r, kAmountColumn));
    }
    return out;
}

void dlgFAExtra::clearRows() {
    m_grid->clearContents();
}

// With no current cell both indices are -1, which leads to row 0, column 0. From column 4 of row
// 99 in a grid of 100, the row count first becomes 101, as setCurrentCell needs an existing cell,
// and the move goes to row 100, column 0.
void dlgFAExtra::nextCell() {
    int r = std::max(0, m_grid->currentRow());
    int c = m_grid->currentColumn();
    if (c < 4) {
        ++c;
    } else {
        if (r == m_grid->rowCount() - 1)
            m_grid->setRowCount(m_grid->rowCount() + 1);
        ++r;
        c = 0;
    }
    m_grid->setCurrentCell(r, c);
}

bool dlgFAExtra::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            nextCell();
            // Consumed here, so the table's own handling of Enter does not run after the move.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::assets
