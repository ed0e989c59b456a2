/*
 * Lets the user narrow the change documents of the journal and turns the rows into a bound SQL
 * condition. The position of a field in JournalFilterFields() ties everything together: the
 * constructor hangs value lists and the F7 pickers on fields by that number, and rows() uses it to
 * know which values carry a code. ok() checks the rows and sets the tag, which run() reads after
 * the modal loop to keep the rows or put the last confirmed ones back. sqlWhere() can be asked at
 * any time and works on the rows as they stand.
 */
#include "assets/journal/dlgFAJnlFilter.h"

#include "assets/code_tables.h"
#include "assets/dlgFAFilter.h"
#include "basedata/condition_rows.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using conditions::DataType;
using conditions::QueryField;

constexpr int kRows = 9;
// Positions in JournalFilterFields(), with "(无)" as 0: FAVch.FPeriod is the third entry, so 2. A
// field inserted or moved there shifts these numbers, and the lists would land on the wrong
// columns.
constexpr int kPeriodField = 2, kGroupField = 3, kSummaryField = 5, kTypeField = 6, kAssetField = 8,
              kMethodField = 13, kCategoryField = 14, kStatusField = 15, kCheckerField = 16, kPosterField = 17;
// Fields whose lists show a code with its name; rows() cuts their values down to the code.
constexpr int kCodedFields[] = {kTypeField, kMethodField, kCategoryField, kStatusField};

// Reads the first column of a query, leaving out NULLs. A list is only a help for typing, so a
// failure is cleared and not reported: a failed prepare gives an empty list, a failure while
// reading keeps the texts read so far.
QStringList columnTexts(Db& db, const char* sql) {
    QStringList out;
    auto q = db.prepare(QString::fromLatin1(sql));
    if (!q) {
        ClearCurrentError();
        return out;
    }
    if (!q->forEach([&] {
            if (!q->isNull(0))
                out << q->getText(0);
        }))
        ClearCurrentError();
    return out;
}

}  // namespace

// Built once at the first call and kept for the life of the program, so the returned reference
// stays valid.
const std::vector<QueryField>& JournalFilterFields() {
    // 摘要 is the summary of the first entry of the document's voucher.
    static const std::vector<QueryField> fields = {
        {{}, u("(无)"), DataType::None, 0},
        {QStringLiteral("FAVch.fDate"), u("日期"), DataType::Date, 0},
        {QStringLiteral("FAVch.FPeriod"), u("会计期间"), DataType::Number, 0},
        {QStringLiteral("FAVch.FGroup"), u("凭证字"), DataType::Text, 0},
        {QStringLiteral("FAVch.FNum"), u("凭证号"), DataType::Number, 0},
        {QStringLiteral("(SELECT v.FExp FROM GLVch AS v WHERE v.FPeriod = FAVch.FPeriod AND v.FGroup = FAVch.FGroup "
                        "AND v.FNum = FAVch.FNum ORDER BY v.FEntryID LIMIT 1)"),
         u("摘要"), DataType::Text, 0},
        {QStringLiteral("FAVch.FType"), u("变动类型"), DataType::Number, 0},
        {QStringLiteral("FAVch.FTypeNum"), u("变动号"), DataType::Number, 0},
        {QStringLiteral("FAVch.FAssetID"), u("固定资产代码"), DataType::Text, 0},
        {YuanColumn("FAVch.FOrgVal"), u("原值变动金额"), DataType::Number, 0},
        {YuanColumn("FAVch.FAccumDepr"), u("累计折旧变动金额"), DataType::Number, 0},
        {YuanColumn("FAVch.FSalVage"), u("预计净残值变动金额"), DataType::Number, 0},
        {QStringLiteral("FAVch.FLife"), u("使用年限变动"), DataType::Number, 0},
        {QStringLiteral("FAVch.FDeprMethod"), u("折旧方法"), DataType::Number, 0},
        {QStringLiteral("FAVch.FGroupID"), u("固定资产类别"), DataType::Number, 0},
        {QStringLiteral("FAVch.FStatus"), u("使用状态"), DataType::Number, 0},
        {QStringLiteral("FAVch.FChecker"), u("审核人"), DataType::Text, 0},
        {QStringLiteral("FAVch.FPoster"), u("过账人"), DataType::Text, 0},
    };
    return fields;
}

dlgFAJnlFilter::dlgFAJnlFilter(Db& db, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgFAJnlFilter"));
    setWindowTitle(u("固定资产变动资料过滤"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("TabStrip1"));
    m_rows = new conditions::ConditionRows(JournalFilterFields(), kRows, tabs,
                                           conditions::ConditionRows::JointCaption::Shown);
    tabs->addTab(m_rows, u("过滤条件"));
    layout->addWidget(tabs);

    // The value lists.
    int year = 0;
    const int periods = db::PeriodsInYear(db, year);
    const int current = int(db::GetPrefOfDatabase(db, 6).toInt());
    ClearCurrentError();
    QStringList periodList;
    // At least period 1 is listed even when the calendar gives none, which keeps the upper bound
    // of the preselection below from becoming negative.
    for (int p = 1; p <= qMax(periods, 1); ++p)
        periodList << QString::number(p);
    // The preselected entry is a position from 0: period 3 gives 2, and a current period of 0 is
    // held at 0.
    m_rows->setValueList(kPeriodField, periodList, qBound(0, current - 1, int(periodList.size()) - 1));
    m_rows->setValueList(kGroupField, columnTexts(db, "SELECT FGroup FROM GLVchGroup ORDER BY rowid"), 0);
    m_rows->setValueList(kTypeField, {u("0—增加"), u("10—减少"), u("2—其它")}, 0);
    m_rows->setValueList(kMethodField, CodedListValues(DepreciationMethodNames()), 0);
    m_rows->setValueList(kCategoryField, CategoryListValues(db), 0);
    ClearCurrentError();
    m_rows->setValueList(kStatusField, CodedListValues(UseStatusNames(), 1), 0);
    const QStringList users = columnTexts(db, "SELECT FUser FROM SysUsers ORDER BY rowid");
    m_rows->setValueList(kCheckerField, users, 0);
    m_rows->setValueList(kPosterField, users, 0);
    // A picked summary is inserted at the cursor, so it can add to typed text, while a picked
    // asset code replaces the whole text.
    m_rows->setF7Handler([this](int, int field, QLineEdit* box) {
        if (field == kSummaryField) {
            const QString chosen = common::PickStandardDescription();
            if (!chosen.isEmpty() && !box->isReadOnly())
                box->insert(chosen);
        } else if (field == kAssetField) {
            box->setFocus();
            QString code = box->text();
            if (common::PickAsset(code, 0) && !box->isReadOnly())
                box->setText(code);
        }
    });

    const FilterButtons buttons = AddFilterButtons(*this, *layout, *m_rows);
    connect(buttons.ok, &QPushButton::clicked, this, &dlgFAJnlFilter::ok);
    connect(buttons.cancel, &QPushButton::clicked, this, &dlgFAJnlFilter::cancel);
    common::SetFormHelpTopic(this, QStringLiteral("dlgFAJnlFilter"));
    resize(680, 400);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

bool dlgFAJnlFilter::run() {
    m_tag.clear();
    // The rows as last confirmed: a showing left any other way than 确定
    // puts them back, so the journal's next query and the next showing
    // hold what the user confirmed.
    const std::vector<conditions::FilterCondition> confirmed = m_rows->rows();
    exec();
    if (m_tag == QLatin1String("OK"))
        return true;
    // The saved rows came from m_rows and not from rows(), so they hold the full list text, such
    // as "10—减少", and can be set back as they were shown.
    m_rows->clearAll();
    for (std::size_t i = 0; i < confirmed.size() && int(i) < m_rows->rowCount(); ++i) {
        const conditions::FilterCondition& c = confirmed[i];
        // Field 0 is "(无)"; the first row without a field ends the restoring.
        if (c.field < 1)
            break;
        m_rows->setRow(int(i), c.field, c.op, c.value, c.orJoint);
    }
    return false;
}

std::vector<conditions::FilterCondition> dlgFAJnlFilter::rows() const {
    return CodesOfListValues(m_rows->rows(), kCodedFields);
}

basedata::BoundSql dlgFAJnlFilter::sqlWhere() const {
    // Built from the coded rows, so FType is compared with 10 and not with "10—减少".
    return conditions::BoundConditionSql(JournalFilterFields(), rows());
}

void dlgFAJnlFilter::ok() {
    // A failed check leaves the dialog open and the tag empty, so the user can correct the rows.
    if (!m_rows->checkRows(rows()))
        return;
    m_tag = QStringLiteral("OK");
    accept();
}

void dlgFAJnlFilter::cancel() {
    m_tag.clear();
    reject();
}

}  // namespace qb::assets
