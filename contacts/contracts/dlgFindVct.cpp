/*
 * Lets the user narrow the contract journal by condition rows, close state and check state, and
 * keeps named sets of these settings per user. On the first showing fillSchemes lists the stored
 * schemes and applyScheme puts one into the controls; later a new choice in the combo applies at
 * once. ok() tests the rows and sets the tag that run() and the caller read, while query() turns
 * the live controls into state numbers and bound SQL. The row controls, the SQL and the scheme
 * restore share ContractQueryFields and refer to a field by its position there.
 */
#include "contacts/contracts/dlgFindVct.h"

#include "basedata/condition_rows.h"
#include "common/app_session.h"
#include "common/dlgSaveQueryScheme.h"
#include "common/filter_buttons.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/dlgListContract.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kApp = QStringLiteral("Quillbook");
const QString kSchemeSection = QStringLiteral("查询方案");

}  // namespace

// Positions in this list matter: kContractCodeField is 2 (FID) and kContractTypeField is 4
// (FTypeID), so an entry inserted above them means changing those constants. Schemes look a field
// up by its caption, so a changed caption makes stored rows for that field unrestorable.
std::vector<conditions::QueryField> ContractQueryFields() {
    using conditions::DataType;
    // Amounts are stored in ten-thousandths: they compare as yuan.
    auto money = [](const char* column) -> QString { return QString::fromLatin1(column) + QStringLiteral(" / 10000.0"); };
    // Entry 0 is the empty choice without a column; applyScheme starts its search at 1 to pass
    // over it. For the money entries a stored 125000 compares as 12.5, and the 10000.0 keeps the
    // division from being done in integers.
    return {
        {QString(), u("(无)"), DataType::None, 0},
        {QStringLiteral("FDate"), u("登记日期"), DataType::Date, 0},
        {QStringLiteral("FID"), u("合同代码"), DataType::Text, 0},
        {QStringLiteral("FName"), u("合同名称"), DataType::Text, 0},
        {QStringLiteral("FTypeID"), u("合同类别"), DataType::Number, 0},
        {QStringLiteral("FItem"), u("项目"), DataType::Text, 0},
        {QStringLiteral("FAddress"), u("项目地点"), DataType::Text, 0},
        {QStringLiteral("FOtherName"), u("对方名称"), DataType::Text, 0},
        {QStringLiteral("FExp"), u("备注"), DataType::Text, 0},
        {QStringLiteral("FAgent"), u("我方签约代表"), DataType::Text, 0},
        {QStringLiteral("FOtherAgent"), u("对方签约代表"), DataType::Text, 0},
        {QStringLiteral("FAgentDate"), u("签约日期"), DataType::Date, 0},
        {QStringLiteral("FBeginDate"), u("期限开始日期"), DataType::Date, 0},
        {QStringLiteral("FEndDate"), u("期限结束日期"), DataType::Date, 0},
        {money("FBudget"), u("预算价"), DataType::Number, 0},
        {money("FFinal"), u("决算价"), DataType::Number, 0},
        {money("FYJ"), u("押金"), DataType::Number, 0},
        {money("FTotal"), u("合同总额"), DataType::Number, 0},
        {money("FBal"), u("合同余额"), DataType::Number, 0},
        {QStringLiteral("FTransacter"), u("经办人"), DataType::Text, 0},
        {QStringLiteral("FPreparer"), u("制单人"), DataType::Text, 0},
        {QStringLiteral("FChecker"), u("审核人"), DataType::Text, 0},
    };
}

namespace {

// The type's rows carry the id at the front of the list text.
std::vector<conditions::FilterCondition> typeIdsRead(std::vector<conditions::FilterCondition> rows) {
    // Takes the digits at the very front, after optional blanks: "12—租赁" gives "12".
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
    // The rows came in by value, so the text the user sees in the dialog stays as it is.
    for (conditions::FilterCondition& r : rows)
        if (r.field == kContractTypeField) {
            const auto m = leading.match(r.value);
            // A value without leading digits, an empty one included, becomes "0", so the type's
            // number field gets a number either way.
            r.value = m.hasMatch() ? m.captured(1) : QStringLiteral("0");
        }
    return rows;
}

}  // namespace

// Uses the same field list as the row controls, so the field positions inside the rows mean the
// same columns here.
basedata::BoundSql ContractConditionSql(const std::vector<conditions::FilterCondition>& rows) {
    return conditions::BoundConditionSql(ContractQueryFields(), typeIdsRead(rows), QStringLiteral("Contract."));
}

// Builds the controls and their connections, but leaves the schemes unread until firstActivation.
// The scheme store is bound to the user number of the session at this moment.
dlgFindVct::dlgFindVct(Db& db, QWidget* parent)
    : QDialog(parent), m_db(db),
      m_store(db, u(db::kContractQuerySchemeType), common::CurrentSession.userNumber) {
    setObjectName(QStringLiteral("dlgFindVct"));
    setWindowTitle(u("合同查找"));
    auto* layout = new QVBoxLayout(this);

    auto* schemes = new QHBoxLayout;
    auto* schemeLabel = new QLabel(u("方案(&S)："), this);
    comboScheme = new QComboBox(this);
    comboScheme->setObjectName(QStringLiteral("comboScheme"));
    comboScheme->setMinimumWidth(200);
    schemeLabel->setBuddy(comboScheme);
    btnSaveScheme = new QPushButton(u("另存为(&A)..."), this);
    btnSaveScheme->setObjectName(QStringLiteral("btnSaveScheme"));
    btnDeleteScheme = new QPushButton(u("删除(&D)"), this);
    btnDeleteScheme->setObjectName(QStringLiteral("btnDeleteScheme"));
    schemes->addWidget(schemeLabel);
    schemes->addWidget(comboScheme, 1);
    schemes->addWidget(btnSaveScheme);
    schemes->addWidget(btnDeleteScheme);
    layout->addLayout(schemes);

    // The rows must exist before the value list and the F7 handler can be attached, and before
    // currentScheme or applyScheme is called.
    rows = new conditions::ConditionRows(ContractQueryFields(), kRows, this);
    QStringList types;
    // The id goes in front of the name because typeIdsRead later gets it back from there; another
    // layout of this text has to be matched in its pattern.
    for (const ContractTypeRow& t : ReadContractTypes(m_db))
        types << QString::number(t.id) + u("—") + t.name;
    rows->setValueList(kContractTypeField, types, 0);
    // F7 in the value box of a contract code: the contracts to pick from.
    rows->setF7Handler([this](int, int field, QLineEdit* box) {
        // F7 works only on the contract code field and only where the box could be typed into.
        if (field != kContractCodeField || box->isReadOnly() || !box->isEnabled())
            return;
        QString code = box->text();
        // The box is written only after a confirmed choice, so a cancelled list leaves the typed
        // code alone.
        if (PickContract(m_db, code, this))
            box->setText(code);
    });
    layout->addWidget(rows);

    auto* options = new QHBoxLayout;
    // Each set of radio buttons has its own group box as parent, which keeps the two sets from
    // unchecking each other.
    auto* status = new QGroupBox(u("合同状态"), this);
    auto* sl = new QHBoxLayout(status);
    optUnPosted = new QRadioButton(u("未结束"), status);
    optPosted = new QRadioButton(u("已结束"), status);
    optAll = new QRadioButton(u("全部"), status);
    for (QRadioButton* b : {optUnPosted, optPosted, optAll})
        sl->addWidget(b);
    auto* check = new QGroupBox(u("审核状态"), this);
    auto* cl = new QHBoxLayout(check);
    optUnChecked = new QRadioButton(u("未审核"), check);
    optChecked = new QRadioButton(u("已审核"), check);
    optCAll = new QRadioButton(u("全部"), check);
    for (QRadioButton* b : {optUnChecked, optChecked, optCAll})
        cl->addWidget(b);
    // The object names are the same strings that identify the buttons inside a stored scheme.
    for (auto& [name, button] : optionButtons())
        button->setObjectName(QString::fromLatin1(name));
    optAll->setChecked(true);
    optCAll->setChecked(true);
    options->addWidget(status);
    options->addWidget(check);
    layout->addLayout(options);

    const common::FilterButtonRow buttons = common::AddFilterButtonRow(*this, *layout);
    btnClearAll = buttons.clearAll;
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    // Without this, Enter could press one of the scheme buttons while it has the focus.
    for (QPushButton* b : {btnSaveScheme, btnDeleteScheme})
        b->setAutoDefault(false);

    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    // Clearing the tag is what makes run() return false; the dialog's result code is not looked
    // at.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(btnSaveScheme, &QPushButton::clicked, this, [this] { saveSchemeAs(); });
    connect(btnDeleteScheme, &QPushButton::clicked, this, [this] { deleteScheme(); });
    // Index -1 is an emptied combo. While m_applying is set, fillSchemes is refilling the list and
    // applies the final choice itself.
    connect(comboScheme, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !m_applying)
            applyScheme(comboScheme->itemText(index).trimmed());
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Remembers the scheme shown last. A dialog that was never activated has an empty combo, and
// saving that would wipe the remembered name.
dlgFindVct::~dlgFindVct() {
    if (m_activated)
        SaveSetting(kApp, kSchemeSection, rememberedKey(), comboScheme->currentText());
}

// Used for both reading and writing the setting, so the two stay in step; the user number keeps
// users' choices apart.
QString dlgFindVct::rememberedKey() const {
    return u(db::kContractQuerySchemeType) + QString::number(common::CurrentSession.userNumber);
}

// The one table of button names, used for object names, for saving and for restoring a scheme.
std::vector<std::pair<const char*, QRadioButton*>> dlgFindVct::optionButtons() const {
    return {{"optUnPosted", optUnPosted}, {"optPosted", optPosted},       {"optAll", optAll},
            {"optUnChecked", optUnChecked}, {"optChecked", optChecked}, {"optCAll", optCAll}};
}

// The tag is cleared first, so an "OK" left from an earlier showing cannot pass for a new
// confirmation.
bool dlgFindVct::run() {
    m_tag.clear();
    exec();
    return m_tag == QLatin1String("OK");
}

void dlgFindVct::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_activated)
        firstActivation();
    rows->focusField(0);
}

// The flag is set before the schemes are filled, so the work happens once even when this is called
// ahead of the first showing.
void dlgFindVct::firstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    fillSchemes(GetSetting(kApp, kSchemeSection, rememberedKey()));
}

// Reloads the scheme names and selects one, falling back to the first when `select` is blank or
// not found. With names A and B, "B" gives index 1 and "" gives 0; without names the index is -1
// and nothing is applied.
void dlgFindVct::fillSchemes(const QString& select) {
    const QStringList names = m_store.namesOrDefault(currentScheme());
    // Clearing and filling the combo changes its index, which would apply schemes halfway through;
    // the flag holds that back.
    m_applying = true;
    comboScheme->clear();
    comboScheme->addItems(names);
    int index = select.trimmed().isEmpty() ? -1 : comboScheme->findText(select);
    if (index < 0 && !names.isEmpty())
        index = 0;
    comboScheme->setCurrentIndex(index);
    m_applying = false;
    // Applied here by hand, once, since the combo's own signal was ignored above.
    if (index >= 0)
        applyScheme(comboScheme->itemText(index).trimmed());
}

bool dlgFindVct::ok() {
    // The rows are tested with the type ids already read out, since "12—租赁" as shown is not a
    // number. A failed test returns with the dialog still open and the tag untouched.
    if (!rows->checkRows(typeIdsRead(rows->rows())))
        return false;
    m_tag = QStringLiteral("OK");
    // Hiding is enough for a dialog shown without modality, which stays loaded; a modal one also
    // has to end its exec().
    hide();
    if (isModal())
        accept();
    return true;
}

basedata::BoundSql dlgFindVct::SqlWhere() const {
    return ContractConditionSql(rows->rows());
}

// State numbers are 1 for closed or checked, 2 for open or unchecked, and 3 for no restriction,
// which also results when neither of the first two buttons is set.
ContractQuery dlgFindVct::query() const {
    ContractQuery q;
    q.status = optPosted->isChecked() ? 1 : optUnPosted->isChecked() ? 2 : 3;
    q.check = optChecked->isChecked() ? 1 : optUnChecked->isChecked() ? 2 : 3;
    q.where = SqlWhere();
    return q;
}

// Writes down the controls as name, index, kind, property, value, visible and enabled. applyScheme
// finds the entries again by name and index, so both methods must use the same names.
db::QueryScheme dlgFindVct::currentScheme() const {
    db::QueryScheme out;
    auto combo = [&](const char* name, int index, const QComboBox* c) {
        // isHidden asks for the control's own state; isVisible would also turn false whenever the
        // whole dialog is off the screen.
        out.push_back({QString::fromLatin1(name), index, QStringLiteral("ComboBox"), QStringLiteral("Text"),
                       c->currentText(), !c->isHidden(), c->isEnabled()});
    };
    for (int i = 0; i < kRows; ++i) {
        // Row 0 has no joint, because no condition stands before it.
        if (i > 0)
            combo("lstMore", i, rows->jointCombo(i));
        combo("lstField", i, rows->fieldCombo(i));
        combo("lstCompare", i, rows->operatorCombo(i));
        combo("lstValue", i, rows->valueListCombo(i));
        const QLineEdit* t = rows->valueBox(i);
        out.push_back({QStringLiteral("txtValue"), i, QStringLiteral("TextBox"), QStringLiteral("Text"), t->text(),
                       !t->isHidden(), t->isEnabled()});
    }
    for (auto& [name, button] : optionButtons())
        out.push_back({QString::fromLatin1(name), 0, QStringLiteral("OptionButton"), QStringLiteral("Boolean"),
                       button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), !button->isHidden(),
                       button->isEnabled()});
    return out;
}

// Puts a stored scheme into the controls. A scheme that cannot be loaded changes nothing and
// returns false.
bool dlgFindVct::applyScheme(const QString& name) {
    const auto scheme = m_store.load(name);
    if (!scheme) {
        common::ShowInfo(u("应用方案失败"));
        return false;
    }
    // Must come before the loop, which may stop early; rows it does not reach would otherwise keep
    // their old conditions.
    rows->clearAll();
    const auto fields = ContractQueryFields();
    for (int i = 0; i < kRows; ++i) {
        const db::SchemeControl* f = db::FindSchemeControl(*scheme, QStringLiteral("lstField"), i);
        // The first row without a usable field ends the restore, so conditions stored after a gap
        // are not brought back.
        if (!f || !f->restoresValue())
            break;
        int field = -1;
        for (std::size_t k = 1; k < fields.size(); ++k)
            if (fields[k].caption == f->value)
                field = int(k);
        if (field < 1)
            break;
        // Equality stands in when the stored comparison is absent or does not belong to the
        // field's data type.
        int op = conditions::Equal;
        if (const db::SchemeControl* c = db::FindSchemeControl(*scheme, QStringLiteral("lstCompare"), i))
            for (int code : conditions::OperatorsFor(fields[std::size_t(field)].type))
                if (conditions::OperatorCaption(code) == c->value)
                    op = code;
        QString value;
        if (const db::SchemeControl* t = db::FindSchemeControl(*scheme, QStringLiteral("txtValue"), i))
            value = t->value;
        // Row 0 was stored without a joint and so stays false; text other than "或" also counts as
        // "and".
        bool orJoint = false;
        if (const db::SchemeControl* m = db::FindSchemeControl(*scheme, QStringLiteral("lstMore"), i))
            orJoint = m->value == u("或");
        rows->setRow(i, field, op, value, orJoint);
    }
    for (auto& [objectName, button] : optionButtons())
        if (const db::SchemeControl* c = db::FindSchemeControl(*scheme, QString::fromLatin1(objectName), 0)) {
            button->setEnabled(c->enabled);
            // Only "1" is acted on: checking one button unchecks the others in its group. A button
            // the scheme does not mention keeps its state.
            if (c->value == QLatin1String("1"))
                button->setChecked(true);
        }
    return true;
}

// Stores the present settings under a name the user gives; a cancelled question changes nothing.
void dlgFindVct::saveSchemeAs() {
    const auto name = common::AskSchemeName(this, kSchemeSection, comboScheme->currentText().trimmed());
    if (!name)
        return;
    const QString shown = comboScheme->currentText();
    // currentScheme() is taken before fillSchemes touches the controls. The new name is selected
    // after a successful save, the former one after a failed save, and the selected scheme is then
    // applied.
    fillSchemes(m_store.save(*name, currentScheme()) ? name->trimmed() : shown);
}

// The blank name makes fillSchemes select and apply the first scheme in the reloaded list.
void dlgFindVct::deleteScheme() {
    m_store.remove(comboScheme->currentText());
    fillSchemes(QString());
}

// Empties the condition rows only; the state buttons and the chosen scheme stay.
void dlgFindVct::clearAll() {
    rows->clearAll();
}

void dlgFindVct::keyPressEvent(QKeyEvent* event) {
    // Escape has to clear the tag as the cancel button does; the base class would only reject.
    if (event->key() == Qt::Key_Escape) {
        m_tag.clear();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::contacts
