/*
 * Offers up to four bases for a card's depreciation and, for type 3, takes the figures themselves.
 * The constructor fits captions and options to the card's method, loads the held basis into the
 * boxes and selects its type, and optionChosen enables the type 3 boxes or greys them out. ok()
 * checks type 3 figures against the card and either accepts or keeps the dialog open. basis() then
 * builds the result from the widgets; the card itself is not changed here.
 */
#include "assets/dlgFADeprFormula.h"

#include "common/messages.h"
#include "common/form_helpers.h"
#include "db/record_copy.h"
#include "platform/entry_form/amount_box.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A count of periods (whole) or of work (with decimals): no sign, no text.
void AcceptCount(QLineEdit* box, bool workload) {
    // Standard notation keeps exponents such as 1e5 out, and the C locale fixes the decimal point
    // whatever the system uses. A validator judges typing, not setText, so figures loaded by the
    // constructor bypass it.
    auto* v = new QDoubleValidator(0, 1e15, workload ? 4 : 0, box);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setLocale(QLocale::c());
    box->setValidator(v);
}

}  // namespace

dlgFADeprFormula::dlgFADeprFormula(const DepreciationBasis& basis, const BasisCardFigures& card, QWidget* parent)
    : QDialog(parent), m_basis(basis), m_card(card) {
    setObjectName(QStringLiteral("dlgFADeprFormula"));
    setWindowTitle(u("固定资产折旧计算方法"));
    const bool straight = card.method == 1 || card.method == 2;
    const bool workload = card.method == 2;
    const QString down = workload ? u("从入账日期起的预计工作总量") : u("从入账日期起的预计使用期间数");
    const QString used = workload ? u("累计已使用工作量") : u("累计已计提折旧期间数");
    const QString impairment = card.useDevalue ? u("-入账累计减值准备") : QString();
    // Indexed by basis type, so the order is tied to the numbers 0..3. Formula 2 divides by what
    // is left after the start: 60 periods in all with 24 used leave 36.
    const QString texts[4] = {
        straight ? u("折旧 = (入账原值-预计净残值) / (") + down + u(")") : u("以入账时折旧要素计算折旧"),
        u("折旧 = (入账原值-入账累计折旧") + impairment + u("-预计净残值) / (") + down + u(")"),
        u("折旧 = (启用期初原值-启用期初累计折旧") + (card.useDevalue ? u("-启用期初减值准备") : QString()) +
            u("-预计净残值) / (") + down + u("-") + used + u(")"),
        u("以入账后某期间变动后折旧要素计算折旧")};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 4; ++i) {
        m_options[size_t(i)] = new QRadioButton(i == 0 || i == 3 ? texts[i] : u("折旧 = "), this);
        m_options[size_t(i)]->setObjectName(QStringLiteral("optMeThod%1").arg(i));
        m_formulas[size_t(i)] = new QLabel(texts[i], this);
        auto* row = new QHBoxLayout;
        row->addWidget(m_options[size_t(i)]);
        if (i == 1 || i == 2 || (i == 0 && straight)) {
            m_options[size_t(i)]->setText(QString());
            row->addWidget(m_formulas[size_t(i)], 1);
        } else {
            m_formulas[size_t(i)]->hide();
            row->addStretch(1);
        }
        layout->addLayout(row);
        // Other methods know only their entry figures and a basis of their own.
        const bool shown = straight || i == 0 || i == 3;
        m_options[size_t(i)]->setVisible(shown);
        // isVisibleTo answers as if the dialog were already shown, so a label hidden above stays
        // hidden instead of doubling the text on its radio button.
        m_formulas[size_t(i)]->setVisible(shown && m_formulas[size_t(i)]->isVisibleTo(this));
        connect(m_options[size_t(i)], &QRadioButton::toggled, this, &dlgFADeprFormula::optionChosen);
    }
    auto* frame = new QGridLayout;
    frame->addWidget(new QLabel(u("折旧公式：[折旧=(A-B)/C]，其中"), this), 0, 0, 1, 2);
    m_orgVal = new AmountBox(this);
    m_orgVal->setObjectName(QStringLiteral("txtOrgVal"));
    m_lifeLabel = new QLabel(lifeCaption(), this);
    m_lifeLabel->setObjectName(QStringLiteral("lblLife"));
    m_life = new QLineEdit(this);
    m_life->setObjectName(QStringLiteral("txtLife"));
    m_accumDepr = new AmountBox(this);
    m_accumDepr->setObjectName(QStringLiteral("txtAccumDepr"));
    m_periodsLabel = new QLabel(workload ? u("已计提折旧的工作量") : u("已计提折旧的期间数："), this);
    m_periods = new QLineEdit(this);
    m_periods->setObjectName(QStringLiteral("txtPeriods"));
    AcceptCount(m_life, workload);
    AcceptCount(m_periods, workload);
    frame->addWidget(new QLabel(u("A：用于折旧计算的原值"), this), 1, 0);
    frame->addWidget(m_orgVal, 1, 1);
    frame->addWidget(new QLabel(u("B：预计净残值(见固定资产卡片)"), this), 2, 0, 1, 2);
    frame->addWidget(m_lifeLabel, 3, 0);
    frame->addWidget(m_life, 3, 1);
    frame->addWidget(new QLabel(u("本账套启用期间以前，使用该折旧方法已计提的折旧额："), this), 4, 0);
    frame->addWidget(m_accumDepr, 4, 1);
    frame->addWidget(m_periodsLabel, 5, 0);
    frame->addWidget(m_periods, 5, 1);
    layout->addLayout(frame);
    m_deprAll = new QCheckBox(u("在最后一期把折旧提完"), this);
    m_deprAll->setObjectName(QStringLiteral("chkDeprAll"));
    // For a method other than 1 the box is hidden but ticked, so basis() returns deprAll as true
    // whatever was held.
    m_deprAll->setChecked(card.method != 1 || basis.deprAll);
    m_deprAll->setVisible(card.method == 1);
    layout->addWidget(m_deprAll);
    auto* okButton = new QPushButton(u("确定"), this);
    okButton->setObjectName(QStringLiteral("btnOK"));
    okButton->setDefault(true);
    auto* cancel = new QPushButton(u("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &dlgFADeprFormula::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_orgVal->setValue(basis.orgValA);
    m_life->setText(QString::number(basis.lifeA > 0 ? basis.lifeA : card.life));
    m_accumDepr->setValue(basis.accumDeprA);
    m_periods->setText(QString::number(basis.periodsA));
    int type = basis.type;
    // A type outside 0..3 would index past the array, and one whose button is hidden could not be
    // seen as chosen. Both fall back to 0: with method 3, a held type 2 becomes 0.
    if (type < 0 || type > 3 || !m_options[size_t(type)]->isVisibleTo(this))
        type = 0;
    // Checking the button emits toggled and so runs optionChosen, which touches the boxes and
    // labels; this must come after they are created.
    m_options[size_t(type)]->setChecked(true);
    optionChosen();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgFADeprFormula::lifeCaption() const {
    return m_card.method == 2 ? u("用于折旧计算的预计工作总量") : u("用于折旧计算的预计使用期间数");
}

// Runs for the button switched off as well as the one switched on, so it asks option 3 for its
// state. Disabled boxes keep their contents.
void dlgFADeprFormula::optionChosen() {
    const bool three = m_options[3]->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_orgVal), static_cast<QWidget*>(m_life),
                       static_cast<QWidget*>(m_accumDepr), static_cast<QWidget*>(m_periods),
                       static_cast<QWidget*>(m_lifeLabel), static_cast<QWidget*>(m_periodsLabel)})
        w->setEnabled(three);
}

// The type 3 figures are read whatever type is chosen, since disabled boxes still hold what was
// loaded or typed; ok() tests them for type 3 alone.
DepreciationBasis dlgFADeprFormula::basis() const {
    DepreciationBasis b = m_basis;
    for (int i = 0; i < 4; ++i)
        if (m_options[size_t(i)]->isChecked())
            b.type = i;
    b.orgValA = m_orgVal->value();
    b.lifeA = db::LeadingNumber(m_life->text());
    b.accumDeprA = m_accumDepr->value();
    b.periodsA = db::LeadingNumber(m_periods->text());
    b.deprAll = m_deprAll->isChecked();
    return b;
}

// Types 0 to 2 take nothing from the boxes and are accepted at once. For type 3 the first failing
// test shows its message, moves the focus to its box and returns with the dialog still open.
void dlgFADeprFormula::ok() {
    if (!m_options[3]->isChecked()) {
        accept();
        return;
    }
    auto refuse = [](const QString& text, QWidget* focus) {
        common::ShowInfo(text);
        focus->setFocus();
    };
    const QString caption = lifeCaption();
    const double life = db::LeadingNumber(m_life->text());
    if (m_orgVal->value() <= Money())
        return refuse(u("“用于折旧计算的原值”必须是正数。"), m_orgVal);
    if (life <= 0)
        return refuse(u("“") + caption + u("”必须是正数。"), m_life);
    if (life > m_card.life) {
        const QString cardCaption = m_card.method == 2 ? u("从入账日期起的预计工作总量") : u("从入账日期起的预计使用期间数");
        return refuse(u("“") + caption + u("”不能大于卡片中“") + cardCaption + u("”。"), m_life);
    }
    // The fallback to 12 also keeps the remainder below from dividing by zero. For methods 3 and 4
    // with 12 periods a year, a life of 60 passes (remainder 0) and 66 is refused (remainder 6).
    const int P = m_card.periodsPerYear > 0 ? m_card.periodsPerYear : 12;
    if ((m_card.method == 3 || m_card.method == 4) && std::llround(life) % P != 0)
        return refuse(u("“") + caption + u("”必须是整年。"), m_life);
    // Nothing typed is below zero, but a held basis stored so is shown as it
    // is; kept, it would stop the depreciation for good.
    if (db::LeadingNumber(m_periods->text()) < 0)
        return refuse(u("使用该方法“已计提折旧的期间数”不能是负数。"), m_periods);
    if (db::LeadingNumber(m_periods->text()) > m_card.periods)
        return refuse(u("使用该方法“已计提折旧的期间数”不能大于卡片中账套启用期初“累计已计提折旧期间数”"), m_periods);
    if (m_accumDepr->value().isNegative())
        return refuse(u("使用该方法“已计提折旧额”不能是负数。"), m_accumDepr);
    // More than the card's figure is a question, not a refusal: yes goes on to accept, no returns
    // to the box.
    if (m_accumDepr->value() > m_card.accumDepr &&
        !common::AskYesNo(u("使用该方法“已计提折旧额”大于卡片中账套启用期初“累计折旧”。是否继续？"), 0)) {
        m_accumDepr->setFocus();
        return;
    }
    accept();
}

}  // namespace qb::assets
