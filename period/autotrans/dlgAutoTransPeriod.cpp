/*
 * Lets the user pick periods from a list and returns the choice as text. setTag() turns the given
 * text into selected rows, and accept() turns the selected rows back into text for listTag().
 * m_tag serves twice: it holds the incoming text until the dialog closes and the outcome after
 * that.
 */
#include "period/autotrans/dlgAutoTransPeriod.h"

#include "common/form_helpers.h"
#include "period/autotrans/transfer_template.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::period {

dlgAutoTransPeriod::dlgAutoTransPeriod(int periodsPerYear, QWidget* parent)
    : QDialog(parent), m_periods(periodsPerYear) {
    setObjectName(QStringLiteral("dlgAutoTransPeriod"));
    setWindowTitle(QStringLiteral("自动转账凭证"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("转账期间："), this), 0, 0, 1, 2);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstPeriods"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int p = 1; p <= m_periods; ++p)
        m_list->addItem(QString::number(p));
    // NoUpdate gives the keyboard a current row without selecting period 1, which the caller did
    // not ask for.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    grid->addWidget(m_list, 1, 0);
    auto* buttons = new QVBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_select = new QPushButton(QStringLiteral("全选"), this);
    m_clear = new QPushButton(QStringLiteral("清除"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_select->setObjectName(QStringLiteral("btnSelect"));
    m_clear->setObjectName(QStringLiteral("btnClear"));
    m_ok->setDefault(true);
    for (QPushButton* b : {m_ok, m_cancel, m_select, m_clear})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    connect(m_ok, &QPushButton::clicked, this, &dlgAutoTransPeriod::accept);
    connect(m_cancel, &QPushButton::clicked, this, &dlgAutoTransPeriod::reject);
    connect(m_select, &QPushButton::clicked, m_list, &QListWidget::selectAll);
    connect(m_clear, &QPushButton::clicked, m_list, &QListWidget::clearSelection);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgAutoTransPeriod::setTag(const QString& text) {
    m_tag = text;
    // Flags are indexed by period number, so 12 periods need 13 entries and entry 0 stays unused.
    // The list row is one less than the period.
    std::vector<bool> flags(size_t(m_periods) + 1, false);
    ParsePeriodList(flags, text);
    for (int p = 1; p <= m_periods; ++p)
        m_list->item(p - 1)->setSelected(flags[size_t(p)]);
}

void dlgAutoTransPeriod::accept() {
    std::vector<bool> flags(size_t(m_periods) + 1, false);
    for (int p = 1; p <= m_periods; ++p)
        flags[size_t(p)] = m_list->item(p - 1)->isSelected();
    // Written just on acceptance, so after a cancel listTag() keeps its earlier value. An empty
    // selection is accepted too.
    m_listTag = FormatPeriodList(flags);
    m_tag = QStringLiteral("OK");
    done(QDialog::Accepted);
}

// Escape comes here as well. Clearing the tag keeps the text given to setTag() from being read as
// an outcome.
void dlgAutoTransPeriod::reject() {
    m_tag.clear();
    done(QDialog::Rejected);
}

}  // namespace qb::period
