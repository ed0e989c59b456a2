/*
 * Lets the user type the opening quantity, amount and variance of one item at one stock location
 * and stores the three together. The constructor reads the stored figures and the planned unit
 * cost. Leaving an edited quantity or amount box runs convert, which fills the other box from that
 * cost. accept parses all three again and closes the dialog only after SavePlannedCostStock
 * succeeds. Text set by the program does not count as modified, so the two conversions do not set
 * each other off.
 */
#include "opening/dlgEditPlanned.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "opening/init_inventory_cells.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace qb::opening {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Blank and "-" read as 0; anything else must be a finite number.
std::optional<double> readNumber(const QLineEdit* box) {
    // Commas go wherever they stand: "1,234.5" reads as 1234.5, and a lone "," counts as blank and
    // gives 0.
    QString t = box->text().trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty() || t == QLatin1String("-"))
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString moneyText(double v) { return QString::number(std::round(v * 10000) / 10000, 'f', 2); }

}  // namespace

double PlannedUnitCost(Db& db, const QString& item) {
    auto v = db.scalar("SELECT FCost FROM ICItem WHERE FItemID = ?", {item});
    if (!v || v->isEmpty() || v->isNull())
        return -1;
    const double cost = v->toDouble();
    // A negative cost gives -1 as well, so convert can test for a usable cost with one comparison
    // against 0.
    return cost > 0 && std::isfinite(cost) ? cost : -1;
}

dlgEditPlanned::dlgEditPlanned(Db& db, int stockId, const QString& item, const QString& remark, QWidget* parent)
    : QDialog(parent), m_db(db), m_stockId(stockId), m_item(item) {
    setObjectName(QStringLiteral("dlgEditPlanned"));
    setWindowTitle(u("初始计划成本存货数据"));
    auto* label = new QLabel(remark, this);
    label->setObjectName(QStringLiteral("lblRemark"));
    m_qty = new QLineEdit(this);
    m_qty->setObjectName(QStringLiteral("txtQty"));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("txtAmount"));
    m_diff = new QLineEdit(this);
    m_diff->setObjectName(QStringLiteral("txtDiffAmount"));
    auto* form = new QFormLayout;
    form->addRow(u("数量："), m_qty);
    form->addRow(u("金额："), m_amount);
    form->addRow(u("差异："), m_diff);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(u("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(u("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &dlgEditPlanned::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(form);
    layout->addWidget(buttons);

    if (auto d = db.scalar("SELECT FQtyDecimal FROM ICItem WHERE FItemID = ?", {item}); d && !d->isEmpty() && !d->isNull())
        m_qtyDecimals = int(d->toInt());
    // With no such row the three boxes stay blank, and readNumber takes blank as 0 when saving.
    if (auto q = db.prepare("SELECT FBegQty, FBegBal, FBegDiff FROM ICInitData WHERE FStockID = ? AND FItemID = ? AND "
                            "FIdent = ' '")) {
        q->bindAll({stockId, item});
        if (auto has = q->next(); has && *has) {
            m_qty->setText(QString::number(q->getDouble(0), 'f', m_qtyDecimals));
            m_amount->setText(moneyText(q->getMoney(1).toDouble()));
            m_diff->setText(moneyText(q->getMoney(2).toDouble()));
        }
    }
    m_cost = PlannedUnitCost(db, item);
    connect(m_qty, &QLineEdit::editingFinished, this, [this] { convert(true); });
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { convert(false); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditPlanned::convert(bool fromQuantity) {
    QLineEdit* from = fromQuantity ? m_qty : m_amount;
    // editingFinished also comes when the user merely passes through a box. Without this test a
    // stored amount that differs from quantity times cost would be overwritten.
    if (!from->isModified())
        return;
    // Cleared at once, so Enter followed by the loss of focus converts only once.
    from->setModified(false);
    const auto v = readNumber(from);
    if (!v)
        return;  // reported when saving
    if (m_cost <= 0) {
        common::ShowInfo(u("该存货没有计划单价，数量和金额不能互相换算。"));
        return;
    }
    // At a cost of 2.5, a quantity of 3 sets the amount to "7.50". The other way, 7.5 / 2.5 shows
    // as "3.00" with two quantity decimals.
    if (fromQuantity)
        m_amount->setText(moneyText(*v * m_cost));
    else
        m_qty->setText(QString::number(std::round(*v / m_cost * 10000) / 10000, 'f', std::max(m_qtyDecimals, 0)));
}

void dlgEditPlanned::accept() {
    const auto qty = readNumber(m_qty), amount = readNumber(m_amount), diff = readNumber(m_diff);
    // The boxes are checked from top to bottom; the first bad one gets the focus with its text
    // selected, and nothing is saved.
    for (auto [value, box] : {std::pair{qty, m_qty}, std::pair{amount, m_amount}, std::pair{diff, m_diff}}) {
        if (!value) {
            common::ShowInfo(u("请填入一个正确的数。"));
            box->setFocus();
            box->selectAll();
            return;
        }
    }
    const auto a = Money::fromDouble(*amount), d = Money::fromDouble(*diff);
    if (!a || !d) {
        common::ReportError(u("保存存货初始数据时发生错误。"));
        return;
    }
    // On either kind of failure the dialog stays open with the typed figures.
    if (auto saved = SavePlannedCostStock(m_db, m_stockId, m_item, *qty, *a, *d); !saved) {
        if (saved.error().code == kSetEnabledMeanwhile)
            common::ShowInfo(u(kSetEnabledMeanwhileText));
        else
            common::ReportError(u("保存存货初始数据时发生错误。"));
        return;
    }
    QDialog::accept();
}

}  // namespace qb::opening
