/*
 * Builds one dialog with two stacked pages, one for a voucher group and one for a currency, and
 * runs it for callers. An open call must come before its page's OK works: it remembers the target
 * (list and index, or database and code), fills the fields and makes that page's OK the default
 * button. The OK handlers gather the fields into a fresh record and have it checked by rules
 * outside the dialog. A refusal is shown and the dialog stays open; otherwise the record is stored
 * and the dialog accepted. The free functions create the dialog per call and hand it to an
 * installed answerer in place of the modal loop.
 */
#include "voucher/dlgEditCy.h"

#include "basedata/currency_maintenance.h"
#include "basedata/dlgListCy.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "db/oplog.h"

#include <QButtonGroup>
#include <QDoubleValidator>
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

// The function-local static gives both edit functions one shared hook, created empty at first use.
// While it is empty they run the real modal dialog.
EditCyAnswerer& answerer() {
    static EditCyAnswerer a;
    return a;
}

// Indexed by rule number, not by screen row, so the order here must follow the numbering that also
// indexes m_ranges and VoucherGroup::ranges.
constexpr const char* kRangeBoxNames[kRangeRuleCount] = {"txtDRange",  "txtCRange",  "txtDCRange",
                                                         "txtNDRange", "txtNCRange", "txtNDCRange"};
constexpr const char* kTypeCaptions[4] = {"收款凭证", "付款凭证", "转账凭证", "其他凭证"};

}  // namespace

// The swap leaves the former function in the parameter, which is then returned, so a caller can
// put it back later.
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
    // Rows are laid out in kRangeCheckOrder, but each box is stored under its rule number, so
    // screen order and index may differ. Each rule has to occur in that list: openVoucherGroupPage
    // and onOk walk all kRangeRuleCount boxes without a null test.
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
    // The position t is also the value onOk stores as the group's type, so the captions must stay
    // in the order of the type values.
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
    // The order of the two addWidget calls fixes the page numbers: 0 is the voucher group and 1
    // the currency, as the open methods pass them to setCurrentIndex.
    m_pages->addWidget(buildCurrencyPage());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// An index outside the list is treated as a new row: with 3 rows, 0 to 2 edit a row while 3 or -1
// starts a blank one. The list is kept by pointer and written on OK.
void dlgEditCy::openVoucherGroupPage(VoucherGroupList& list, int index) {
    m_list = &list;
    m_index = index >= 0 && index < int(list.rows.size()) ? index : -1;
    m_pages->setCurrentIndex(0);
    // Both OK buttons belong to the same dialog, so the other page's button has to give up the
    // default role, or Enter could be aimed at a button on the hidden page.
    m_cyOk->setDefault(false);
    m_ok->setDefault(true);
    VoucherGroup g;
    if (m_index >= 0)
        g = list.rows[size_t(m_index)];
    setWindowTitle(m_index < 0 ? QStringLiteral("新增凭证字") : QStringLiteral("凭证字修改"));
    m_name->setText(g.group);
    for (int r = 0; r < kRangeRuleCount; ++r) m_ranges[size_t(r)]->setText(g.ranges[size_t(r)]);
    // A stored type outside 0 to 2 is shown as Other. Since onOk reads the type back from the
    // checked button, pressing OK then stores Other for that row.
    const int type = g.type >= 0 && g.type <= 2 ? g.type : GroupType::Other;
    m_types[size_t(type)]->setChecked(true);
}

// Nothing reaches the list until both checks have passed, so a refusal or Cancel leaves the row as
// it was.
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
    auto refusal = CheckVoucherGroupEdit(*m_list, m_index, g);
    // The rename check needs a database. It is skipped when none is current, and also when the
    // first check has already refused, so that the first refusal is the one shown.
    if (Db* db = db::CurrentDb(); !refusal && db)
        refusal = CheckVoucherGroupRename(*db, *m_list, m_index, g.group);
    if (refusal) {
        common::ShowInfo(refusal->text);
        // A negative field means the name box; any other value is the rule number of the range box
        // at fault.
        common::SafeSetFocus(refusal->field < 0 ? m_name : m_ranges[size_t(refusal->field)]);
        return;
    }
    ApplyVoucherGroupEdit(*m_list, m_index, g);
    accept();
}

// Puts a picked account code into the range box of one rule. With no current database or a
// cancelled picker the box keeps its text.
void dlgEditCy::pickInto(int rule) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    QString code;
    bool detailOnly = false;
    if (!db::PickAccount(*db, code, detailOnly))
        return;
    QLineEdit* box = m_ranges[size_t(rule)];
    // insert() rather than setText() lets a list be built up piece by piece: with the caret at the
    // end of "101-109,", picking 203 gives "101-109,203".
    box->insert(code.trimmed());  // at the caret, over a selection
    box->setFocus();
}

QWidget* dlgEditCy::buildCurrencyPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("fraCy"));
    auto* grid = new QGridLayout(page);
    // The buddy makes the Alt shortcut marked by & in a caption jump to its box, which is why the
    // boxes are created before their labels.
    auto label = [page](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    m_cyId = new QLineEdit(page);
    m_cyId->setObjectName(QStringLiteral("txtCyID"));
    m_cyId->setMaxLength(3);
    m_cyName = new QLineEdit(page);
    m_cyName->setObjectName(QStringLiteral("txtCyName"));
    m_cyName->setMaxLength(20);
    m_rate = new QLineEdit(page);
    m_rate->setObjectName(QStringLiteral("txtRate"));
    // The C locale fixes the dot as the decimal sign. It has to agree with openCurrencyPage, which
    // writes the rate with QString::number, and with onCurrencyOk, which parses it in the C
    // locale.
    auto* rateValidator = new QDoubleValidator(0, 1e9, 10, m_rate);
    rateValidator->setNotation(QDoubleValidator::StandardNotation);
    rateValidator->setLocale(QLocale::c());
    m_rate->setValidator(rateValidator);
    m_multiply = new QRadioButton(QStringLiteral("本位币 = 原币 × 汇率(&M)"), page);
    m_multiply->setObjectName(QStringLiteral("optMultiply"));
    m_divide = new QRadioButton(QStringLiteral("本位币 = 原币 ÷ 汇率(&V)"), page);
    m_divide->setObjectName(QStringLiteral("optDivide"));
    m_multiply->setChecked(true);
    grid->addWidget(label(QStringLiteral("币别代码(&D)："), m_cyId), 0, 0);
    grid->addWidget(m_cyId, 0, 1);
    grid->addWidget(label(QStringLiteral("币别名称(&N)："), m_cyName), 1, 0);
    grid->addWidget(m_cyName, 1, 1);
    grid->addWidget(label(QStringLiteral("汇率(&R)："), m_rate), 2, 0);
    grid->addWidget(m_rate, 2, 1);
    auto* operFrame = new QGroupBox(QStringLiteral("折算方式"), page);
    auto* operLayout = new QVBoxLayout(operFrame);
    operLayout->addWidget(m_multiply);
    operLayout->addWidget(m_divide);
    grid->addWidget(operFrame, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);  // the page is as large as the voucher-group page
    m_cyOk = new QPushButton(QStringLiteral("确定"), page);
    m_cyOk->setObjectName(QStringLiteral("btnCyOK"));
    m_cyCancel = new QPushButton(QStringLiteral("取消"), page);
    m_cyCancel->setObjectName(QStringLiteral("btnCyCancel"));
    // Push buttons in a dialog are auto-default, so with the focus here Enter would press Cancel.
    // With that switched off, Enter goes to the default button instead.
    m_cyCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cyOk);
    buttons->addWidget(m_cyCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(m_cyOk, &QPushButton::clicked, this, [this] { onCurrencyOk(); });
    connect(m_cyCancel, &QPushButton::clicked, this, [this] { reject(); });
    return page;
}

// A blank code opens the page for a new currency. For an existing one the record is read before
// any control changes; a failed read and a missing row both return false.
bool dlgEditCy::openCurrencyPage(Db& db, const QString& code) {
    m_db = &db;
    m_cyCode = code.trimmed();
    basedata::CurrencyRecord r;
    if (!m_cyCode.isEmpty()) {
        auto read = basedata::ReadCurrency(db, m_cyCode);
        if (!read || !*read)
            return false;
        r = **read;
    }
    m_pages->setCurrentIndex(1);
    m_ok->setDefault(false);
    m_cyOk->setDefault(true);
    setWindowTitle(m_cyCode.isEmpty() ? QStringLiteral("新增币别") : QStringLiteral("修改币别"));
    m_cyId->setText(r.code);
    // The code identifies the row being edited, so it can be typed for a new currency but not
    // changed afterwards.
    m_cyId->setReadOnly(!m_cyCode.isEmpty());
    m_cyName->setText(r.name);
    // A new currency starts with an empty rate rather than 0. Format 'g' with 12 digits drops
    // trailing zeros, so 8.2765 appears as "8.2765".
    m_rate->setText(m_cyCode.isEmpty() ? QString() : QString::number(r.rate, 'g', 12));
    (r.oper == QLatin1String("/") ? m_divide : m_multiply)->setChecked(true);
    // The base currency's rate is 1 for good.
    const bool base = !m_cyCode.isEmpty() &&
                      m_cyCode.compare(db::GetPrefOfDatabase(db, 19).toText().trimmed(), Qt::CaseInsensitive) == 0;
    // A disabled box still holds its text, so onCurrencyOk passes on the rate that was loaded for
    // the base currency.
    m_rate->setEnabled(!base);
    common::SafeSetFocus(m_cyCode.isEmpty() ? m_cyId : m_cyName);
    return true;
}

// Returns true only after the currency was stored. Each false leaves the dialog open and m_savedCy
// untouched, so the user can correct the fields and try again.
bool dlgEditCy::onCurrencyOk() {
    if (!m_db)
        return false;
    basedata::CurrencyRecord r;
    r.code = m_cyId->text().trimmed();
    r.name = m_cyName->text().trimmed();
    bool number = false;
    // Text that is not a number, a blank box included, becomes 0, and CheckCurrency then decides
    // what to make of that rate.
    r.rate = QLocale::c().toDouble(m_rate->text().trimmed(), &number);
    if (!number)
        r.rate = 0;
    r.oper = m_divide->isChecked() ? QStringLiteral("/") : QStringLiteral("*");
    const bool isNew = m_cyCode.isEmpty();
    // Two levels come back: the outer result fails when the check itself could not be made, while
    // the inner value, if set, is a refusal naming the field at fault.
    auto refusal = basedata::CheckCurrency(*m_db, r, isNew);
    if (!refusal) {
        common::ReportError(QStringLiteral("保存币别时发生错误。"));
        return false;
    }
    if (*refusal) {
        common::ShowInfo((*refusal)->text);
        QLineEdit* box = (*refusal)->field == basedata::CurrencyField::Code   ? m_cyId
                         : (*refusal)->field == basedata::CurrencyField::Name ? m_cyName
                         : (*refusal)->field == basedata::CurrencyField::Rate ? m_rate
                                                                               : nullptr;
        // A refusal about another field has no box here, so its message is shown without moving
        // the focus.
        if (box) {
            common::SafeSetFocus(box);
            box->selectAll();
        }
        return false;
    }
    const QString logId = isNew ? QStringLiteral("D005001") : QStringLiteral("D005002");
    // The start is logged before the write and followed by Failed or Succeeded under the same id,
    // so the log can show an attempt that never finished.
    db::WriteLog(*m_db, logId, db::LogState::Started);
    const Result<void> saved = isNew ? basedata::AddCurrency(*m_db, r) : basedata::ModifyCurrency(*m_db, r);
    if (!saved) {
        db::WriteLog(*m_db, logId, db::LogState::Failed);
        // The save can still refuse although CheckCurrency passed. A refusal carries text meant
        // for the user; other errors get the general message.
        if (basedata::IsRefusal(saved.error()))
            common::ShowInfo(saved.error().text);
        else
            common::ReportError(QStringLiteral("保存币别时发生错误。"));
        return false;
    }
    db::WriteLog(*m_db, logId, db::LogState::Succeeded);
    // For a new currency typed as "usd" the caller receives "USD"; for an edit it receives the
    // trimmed code the page was opened with.
    m_savedCy = isNew ? r.code.toUpper() : m_cyCode;
    accept();
    return true;
}

// Returns the stored code, or an empty string when the currency could not be opened or the dialog
// was left without saving.
QString EditCurrency(QWidget* parent, Db& db, const QString& code) {
    dlgEditCy dlg(parent);
    if (!dlg.openCurrencyPage(db, code)) {
        common::ShowInfo(QStringLiteral("币别") + code + QStringLiteral("已不存在，可能已被其他用户删除。"));
        return {};
    }
    // show() does not block, so the answerer runs to its end right here. savedCurrency() stays
    // empty unless a save succeeded, so the dialog's result need not be looked at.
    if (answerer()) {
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.show();
        answerer()(dlg);
        dlg.hide();
        return dlg.savedCurrency();
    }
    dlg.exec();
    return dlg.savedCurrency();
}

// The base-data list opens this dialog through the installed callback, so this has to run before
// the list is asked to edit a currency.
void RegisterCurrencyEditor() {
    basedata::SetCurrencyEditorHook(
        [](QWidget* parent, Db& db, const QString& code) { return EditCurrency(parent, db, code); });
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
        // result() starts as Rejected and accept() changes it, so an answerer that clicks nothing
        // counts as a cancel.
        const bool accepted = dlg.result() == QDialog::Accepted;
        dlg.hide();
        return accepted;
    }
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace qb::voucher
