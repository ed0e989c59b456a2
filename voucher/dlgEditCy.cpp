#include "voucher/dlgEditCy.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/lookups.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

EditCyAnswerer& answerer() {
    static EditCyAnswerer a;
    return a;
}

constexpr const char* kRangeBoxNames[kRangeRuleCount] = {"txtDRange",  "txtCRange",  "txtDCRange",
                                                         "txtNDRange", "txtNCRange", "txtNDCRange"};
constexpr const char* kTypeCaptions[4] = {"收款凭证", "付款凭证", "转账凭证", "其他凭证"};

}  // namespace

EditCyAnswerer SetEditCyAnswerer(EditCyAnswerer a) {
    std::swap(answerer(), a);
    return a;
}

dlgEditCy::dlgEditCy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgEditCy"));
    m_pages = new QStackedWidget(this);

    // The voucher-group page.
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("fraVchGroup"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("凭证字："), page), 0, 0);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("txtVchGroup"));
    grid->addWidget(m_name, 0, 1, 1, 2);
    int row = 1;
    for (int rule : kRangeCheckOrder) {
        grid->addWidget(new QLabel(RangeCaption(rule) + QStringLiteral("："), page), row, 0);
        auto* box = new QLineEdit(page);
        box->setObjectName(QString::fromLatin1(kRangeBoxNames[rule]));
        grid->addWidget(box, row, 1);
        auto* pick = new QPushButton(QStringLiteral("..."), page);
        pick->setObjectName(QStringLiteral("btnPick") + QString::number(rule));
        pick->setFixedWidth(28);
        pick->setFocusPolicy(Qt::NoFocus);  // the caret of the box stays where it was
        grid->addWidget(pick, row, 2);
        connect(pick, &QPushButton::clicked, this, [this, rule] { pickInto(rule); });
        m_ranges[size_t(rule)] = box;
        m_pick[size_t(rule)] = pick;
        ++row;
    }
    auto* hint = new QLabel(
        QStringLiteral("输入科目或科目范围(以逗号分隔)，如：101-109,203(不输入则无限制)"), page);
    hint->setObjectName(QStringLiteral("lblHint"));
    grid->addWidget(hint, row++, 0, 1, 3);
    auto* typeFrame = new QGroupBox(QStringLiteral("凭证类型"), page);
    auto* typeLayout = new QHBoxLayout(typeFrame);
    auto* typeGroup = new QButtonGroup(this);
    for (int t = 0; t < 4; ++t) {
        m_types[size_t(t)] = new QRadioButton(QString::fromUtf8(kTypeCaptions[t]), typeFrame);
        m_types[size_t(t)]->setObjectName(QStringLiteral("optGroupType") + QString::number(t));
        typeGroup->addButton(m_types[size_t(t)], t);
        typeLayout->addWidget(m_types[size_t(t)]);
    }
    grid->addWidget(typeFrame, row++, 0, 1, 3);
    m_ok = new QPushButton(QStringLiteral("确定"), page);
    m_ok->setObjectName(QStringLiteral("btnVchGroupOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), page);
    m_cancel->setObjectName(QStringLiteral("btnVchGroupCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, row, 0, 1, 3);
    m_pages->addWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditCy::openVoucherGroupPage(VoucherGroupList& list, int index) {
    m_list = &list;
    m_index = index >= 0 && index < int(list.rows.size()) ? index : -1;
    m_pages->setCurrentIndex(0);
    VoucherGroup g;
    if (m_index >= 0)
        g = list.rows[size_t(m_index)];
    setWindowTitle(m_index < 0 ? QStringLiteral("新增凭证字") : QStringLiteral("凭证字修改"));
    m_name->setText(g.group);
    for (int r = 0; r < kRangeRuleCount; ++r) m_ranges[size_t(r)]->setText(g.ranges[size_t(r)]);
    const int type = g.type >= 0 && g.type <= 2 ? g.type : GroupType::Other;
    m_types[size_t(type)]->setChecked(true);
}

void dlgEditCy::onOk() {
    if (!m_list)
        return;
    VoucherGroup g;
    g.group = m_name->text();
    for (int r = 0; r < kRangeRuleCount; ++r) g.ranges[size_t(r)] = m_ranges[size_t(r)]->text();
    g.type = GroupType::Other;
    for (int t = 0; t < 4; ++t)
        if (m_types[size_t(t)]->isChecked())
            g.type = t;
    const auto refusal = CheckVoucherGroupEdit(*m_list, m_index, g);
    if (refusal) {
        common::ShowInfo(refusal->text);
        common::SafeSetFocus(refusal->field < 0 ? m_name : m_ranges[size_t(refusal->field)]);
        return;
    }
    ApplyVoucherGroupEdit(*m_list, m_index, g);
    accept();
}

void dlgEditCy::pickInto(int rule) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    QString code;
    bool detailOnly = false;
    if (!db::PickAccount(*db, code, detailOnly))
        return;
    QLineEdit* box = m_ranges[size_t(rule)];
    box->insert(code.trimmed());  // at the caret, over a selection
    box->setFocus();
}

bool EditVoucherGroup(QWidget* parent, VoucherGroupList& list, int index) {
    dlgEditCy dlg(parent);
    dlg.openVoucherGroupPage(list, index);
    if (answerer()) {
        // Shown as exec() would show it: a window that was never shown has
        // laid nothing out, so its buttons have no area to click on.
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.show();
        answerer()(dlg);
        const bool accepted = dlg.result() == QDialog::Accepted;
        dlg.hide();
        return accepted;
    }
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace qb::voucher
