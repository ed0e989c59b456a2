/*
 * Offers a modal dialog in which the user sets conditions on asset cards and balances, and turns
 * them into a bound SQL condition. One field table drives both ends: the condition rows are built
 * from it and sqlWhere reads it again, so a row's field number means the same entry in both. Coded
 * fields are offered as code and name in one text, and rows() cuts that text back to the code
 * before the rows are checked or built into SQL.
 */
#include "assets/dlgFAFilter.h"

#include "assets/code_tables.h"
#include "basedata/condition_rows.h"
#include "common/filter_buttons.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using conditions::DataType;
using conditions::QueryField;

// Positions in AssetFilterFields(), counted from 0: 1 is the asset code, 3, 10, 11 and 15 are the
// coded fields with value lists, 16 to 18 the account codes. Inserting or moving a field there
// shifts them, so these numbers and the setValueList calls in the constructor must follow.
constexpr int kAssetField = 1;
constexpr int kListFields[] = {3, 10, 11, 15};
constexpr int kAccountFields[] = {16, 17, 18};
constexpr int kRows = 9;

}  // namespace

const std::vector<QueryField>& AssetFilterFields() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid for its holders.
    static const std::vector<QueryField> fields = {
        {{}, u("(无)"), DataType::None, 0},
        {QStringLiteral("FACard.FAssetID"), u("固定资产代码"), DataType::Text, 0},
        {QStringLiteral("FACard.FAssetName"), u("固定资产名称"), DataType::Text, 0},
        {QStringLiteral("FABal.FGroupID"), u("固定资产类别"), DataType::Number, 0},
        {QStringLiteral("FACard.FModel"), u("型号"), DataType::Text, 0},
        {QStringLiteral("FACard.FUse"), u("经济用途"), DataType::Text, 0},
        {QStringLiteral("FACard.FLocation"), u("存放地点"), DataType::Text, 0},
        {QStringLiteral("FACard.FProduceFactory"), u("生产厂家"), DataType::Text, 0},
        {QStringLiteral("FACard.FProduceDate"), u("生产日期"), DataType::Date, 0},
        {QStringLiteral("FACard.FRemark"), u("备注"), DataType::Text, 0},
        {QStringLiteral("FABal.FStatus"), u("使用状态"), DataType::Number, 0},
        {QStringLiteral("FACard.FAlterID"), u("入账时原值变动方式"), DataType::Number, 0},
        {QStringLiteral("FACard.FServiceDate"), u("入账日期"), DataType::Date, 0},
        {YuanColumn("FACard.FOrgValService"), u("入账时原值"), DataType::Number, 0},
        {YuanColumn("FACard.FDeprService"), u("入账时累计折旧"), DataType::Number, 0},
        {QStringLiteral("FABal.FDeprMethod"), u("折旧方法"), DataType::Number, 0},
        {QStringLiteral("FACard.FAssetAcID"), u("固定资产科目代码"), DataType::Account, 0},
        {QStringLiteral("FACard.FDeprAcID"), u("累计折旧科目代码"), DataType::Account, 0},
        {QStringLiteral("FACard.FDevalueAcID"), u("减值准备科目代码"), DataType::Account, 0},
        {YuanColumn("FABal.FOrgVal"), u("期初原值"), DataType::Number, 0},
        {YuanColumn("FABal.FAccumDepr"), u("期初累计折旧"), DataType::Number, 0},
        {YuanColumn("FABal.FSalVage"), u("期初预计净残值"), DataType::Number, 0},
        // The provision at the start of the period, kept in yuan.
        {QStringLiteral("FABal.FAccumDevalue"), u("期初减值准备"), DataType::Number, 0},
    };
    return fields;
}

dlgFAFilter::dlgFAFilter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgFAFilter"));
    setWindowTitle(u("固定资产资料过滤"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_rows = new conditions::ConditionRows(AssetFilterFields(), kRows, this,
                                           conditions::ConditionRows::JointCaption::Shown);
    layout->addWidget(m_rows);

    // The value lists: categories, statuses, change methods, methods.
    QStringList categories, methods;
    // Without a current database the dialog still opens, with the category and change method lists
    // empty. The change methods come in two reads, modes 0 and 1, gathered into one list; a read
    // that fails adds nothing.
    if (Db* db = db::CurrentDb()) {
        categories = CategoryListValues(*db);
        for (int mode : {0, 1})
            if (auto list = ReadChangeMethods(*db, mode))
                for (const ChangeMethod& m : *list)
                    methods << CodedListValue(m.id, m.name);
    }
    m_rows->setValueList(3, categories, 0);
    // Statuses are coded from 1 and depreciation methods from 0: the first status gets code 1, the
    // first method code 0.
    m_rows->setValueList(10, CodedListValues(UseStatusNames(), 1), 0);
    m_rows->setValueList(11, methods, 0);
    m_rows->setValueList(15, CodedListValues(DepreciationMethodNames()), 0);
    m_rows->setF7Handler([this](int, int field, QLineEdit* box) {
        if (field == kAssetField) {
            // The assets of the current period, as the worksheet lists them.
            int period = 0;
            // The period stays 0 when there is no database or the query yields nothing, and the
            // picker is opened with that.
            if (Db* db = db::CurrentDb())
                if (auto p = db->scalar("SELECT FCurrPeriod FROM GLPref"))
                    period = int(p->toInt());
            QString code = box->text();
            if (common::PickAsset(code, std::int16_t(period)) && !box->isReadOnly())
                box->setText(code);
            return;
        }
        for (int f : kAccountFields) {
            if (f == field) {
                // The account lookup takes a button along with the box. The condition rows hand
                // over just the box, so a checked button that lives for this call stands in.
                QToolButton look(this);
                look.setCheckable(true);
                look.setChecked(true);
                common::LookUpAccountIntoBox(box, &look);
            }
        }
    });

    const FilterButtons buttons = AddFilterButtons(*this, *layout, *m_rows);
    connect(buttons.ok, &QPushButton::clicked, this, &dlgFAFilter::ok);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 380);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString CodedListValue(std::int64_t code, const QString& name) {
    // CodesOfListValues looks for this same dash, so the two must change together.
    return QString::number(code) + u("—") + name;
}

QStringList CodedListValues(const QStringList& names, int first) {
    QStringList l;
    for (int i = 0; i < names.size(); ++i)
        l << CodedListValue(first + i, names[i]);
    return l;
}

QStringList CategoryListValues(Db& db) {
    QStringList l;
    if (auto list = ReadCategories(db))
        for (const Category& c : *list)
            l << CodedListValue(c.id, c.name);
    return l;
}

QString YuanColumn(const char* column) {
    // The column becomes an expression: a stored 125000 is compared as 12.5. The divisor is
    // written 10000.0 so that the division is not done in integers, which would drop the fraction.
    return QStringLiteral("(%1 / 10000.0)").arg(QString::fromLatin1(column));
}

std::vector<conditions::FilterCondition> CodesOfListValues(std::vector<conditions::FilterCondition> rows,
                                                           std::span<const int> codedFields) {
    for (auto& r : rows) {
        if (std::find(codedFields.begin(), codedFields.end(), r.field) == codedFields.end())
            continue;
        // The first dash ends the code, so a name that contains a dash itself does no harm. A
        // value without a dash, such as a code typed by hand, stays as it is.
        const int at = r.value.indexOf(u("—"));
        if (at >= 0)
            r.value = r.value.left(at);
    }
    return rows;
}

FilterButtons AddFilterButtons(QDialog& dialog, QBoxLayout& layout, conditions::ConditionRows& rows) {
    const common::FilterButtonRow row = common::AddFilterButtonRow(dialog, layout);
    QObject::connect(row.clearAll, &QPushButton::clicked, &rows, &conditions::ConditionRows::clearAll);
    return FilterButtons{row.ok, row.cancel};
}

std::vector<conditions::FilterCondition> dlgFAFilter::rows() const {
    return CodesOfListValues(m_rows->rows(), kListFields);
}

basedata::BoundSql dlgFAFilter::sqlWhere() const {
    // Goes through rows(), so the codes and not the captions reach the condition.
    return conditions::BoundConditionSql(AssetFilterFields(), rows());
}

void dlgFAFilter::ok() {
    // Checks the rows with the values already cut to codes, the same ones sqlWhere will use; if
    // the check refuses them the dialog stays open.
    if (m_rows->checkRows(rows()))
        accept();
}

}  // namespace qb::assets
