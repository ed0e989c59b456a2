// dlgEditPayFilter: the report and input definition editor (name and items,
// up to eight employee conditions, the page settings of pay sheets and
// summaries).
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/oplog.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/pay_buttons.h"
#include "payroll/pay_items.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The range test relies on kCondDept to kCondDegree being consecutive and holding just the fields
// whose values come from a table. It has to agree with the cases in fillValues: a field accepted
// here without a case there would show an empty drop-down.
bool isListField(int field) {
    return (field >= kCondDept && field <= kCondDegree) || field == kCondSex;
}

}  // namespace

// A negative id starts a new definition of the given kind; otherwise the stored row supplies the
// name and its fType overrides the kind argument. The controls are built first, then filled with
// m_filling set, so the change handlers stay quiet until the stored state is in place.
dlgEditPayFilter::dlgEditPayFilter(Db& db, int id, int kind, QWidget* parent)
    : QDialog(parent), m_db(db), m_id(id), m_kind(kind) {
    setObjectName(QStringLiteral("dlgEditPayFilter"));
    QString storedName;
    QList<int> chosen;
    if (id >= 0) {
        auto q = db.prepare(QStringLiteral("SELECT FFilterName, fType FROM PAFilter WHERE FFilterID = ?"));
        if (q) {
            q->bind(1, id);
            if (q->next().valueOr(false)) {
                storedName = q->getText(0);
                m_kind = int(q->getInt(1));
            } else {
                // With no such row the dialog goes on as for a new definition: m_id is -1, the
                // caller's kind stands, and the reads below that need m_id >= 0 are skipped.
                m_id = -1;
            }
        }
        auto items = db.prepare(QStringLiteral("SELECT FItemID FROM PAFilterItem WHERE FFilterID = ?"));
        if (items && m_id >= 0) {
            items->bind(1, id);
            while (items->next().valueOr(false))
                chosen << int(items->getInt(0));
        }
    }
    // Kinds 0 and 10 are input filters and the rest are reports, which decides the title and the
    // name label. Kind 20, for example, gives 工资报表 followed by the suffix for 发放表; kinds up to 10
    // get no suffix.
    const bool report = m_kind != 0 && m_kind != 10;
    QString title = report ? u("工资报表") : u("输入过滤器");
    if (m_kind > 10)
        title += m_kind == 20 ? u(" - [基于发放表]") : m_kind == 30 ? u(" - [基于汇总表]") : u(" - [基于统计表]");
    setWindowTitle(title);
    // These kinds offer numeric pay items only. Since save collects the ticked rows of the list,
    // an item left out here cannot end up in the saved definition.
    const bool numbersOnly = m_kind == 3 || m_kind == 30 || m_kind == 4 || m_kind == 40;
    const bool sheet = m_kind == 2 || m_kind == 20;
    const bool summary = m_kind == 3 || m_kind == 30;

    m_tabs = new QTabWidget(this);
    // Basic: name and items.
    auto* basic = new QWidget(m_tabs);
    m_name = new QLineEdit(storedName, basic);
    m_name->setObjectName(QStringLiteral("txtFilterName"));
    m_name->setMaxLength(40);
    // The name is locked for definition 0 and for an input filter stored as 固定项目. A report that
    // happens to have that name can still be renamed.
    m_name->setEnabled(!(m_id == 0 || (!report && storedName == u("固定项目"))));
    m_items = new QListWidget(basic);
    m_items->setObjectName(QStringLiteral("lstItem"));
    auto* all = MakePayButton("cmdAll", "全选>>", basic);
    auto* none = MakePayButton("cmdNone", "<<全清", basic);
    auto* bl = new QGridLayout(basic);
    bl->addWidget(new QLabel(report ? u("报表名称：") : u("过滤器名："), basic), 0, 0);
    bl->addWidget(m_name, 0, 1, 1, 2);
    bl->addWidget(m_items, 1, 0, 3, 2);
    bl->addWidget(all, 1, 2);
    bl->addWidget(none, 2, 2);
    m_tabs->addTab(basic, u("基本信息"));
    auto items = ReadPayItems(db);
    // Filled for pay sheets only, so for other kinds the loop that adds pay items to the condition
    // fields runs over nothing.
    std::vector<PayItem> payItems;
    if (items) {
        for (const PayItem& i : *items) {
            if (numbersOnly && i.kind != PayItemKind::Numeric)
                continue;
            auto* row = new QListWidgetItem(i.name, m_items);
            row->setData(Qt::UserRole, i.id);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(chosen.contains(i.id) ? Qt::Checked : Qt::Unchecked);
            if (sheet)
                payItems.push_back(i);
        }
    }
    if (m_items->count() > 0)
        m_items->setCurrentRow(0);
    connect(all, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < m_items->count(); ++i)
            m_items->item(i)->setCheckState(Qt::Checked);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < m_items->count(); ++i)
            m_items->item(i)->setCheckState(Qt::Unchecked);
    });

    // Conditions.
    auto* filter = new QWidget(m_tabs);
    auto* fl = new QGridLayout(filter);
    for (int i = 0; i < kMaxPayConditions; ++i) {
        // The row is copied into m_rows at the end of the pass. The handlers connected later
        // capture the row index and not a pointer to this local.
        Row r;
        r.more = new QComboBox(filter);
        r.more->setObjectName(QStringLiteral("lstMore%1").arg(i));
        r.more->addItems({u("且"), u("或")});
        r.field = new QComboBox(filter);
        r.field->setObjectName(QStringLiteral("lstEmpItem%1").arg(i));
        r.field->addItem(u("（无）"), 0);
        // The item data is the field number: 0 for none, 1 to 10 for the fixed fields, and the pay
        // item id plus 1000 for pay items, so item 7 becomes 1007 and cannot be taken for fixed
        // field 7.
        for (int f = 1; f <= 10; ++f)
            r.field->addItem(PayConditionFieldCaption(f), f);
        // Pay items are condition fields of pay sheets only.
        for (const PayItem& p : payItems)
            if (p.kind != PayItemKind::EmployeeAttribute)
                r.field->addItem(p.name, p.id + 1000);
        r.comp = new QComboBox(filter);
        r.comp->setObjectName(QStringLiteral("lstComp%1").arg(i));
        // Codes 0 to 8 are added in order, so the combo index equals the comparison code.
        // conditionOf, setCondition and compChanged use the index directly and depend on this.
        for (int c = 0; c <= 8; ++c)
            r.comp->addItem(PayComparisonCaption(c), c);
        r.valueList = new QComboBox(filter);
        r.valueList->setObjectName(QStringLiteral("lstValue%1").arg(i));
        r.valueText = new QLineEdit(filter);
        r.valueText->setObjectName(QStringLiteral("txtValue%1").arg(i));
        fl->addWidget(r.more, i, 0);
        fl->addWidget(r.field, i, 1);
        fl->addWidget(r.comp, i, 2);
        // The list and the box share the value cell; one shows at a time.
        fl->addWidget(r.valueList, i, 3);
        fl->addWidget(r.valueText, i, 3);
        // The connective joins a row to the one above it, so the first row has none to show.
        r.more->setVisible(i > 0);
        m_rows.push_back(r);
    }
    auto* clear = MakePayButton("CmdClear", "清除条件", filter);
    fl->addWidget(clear, kMaxPayConditions, 3);
    fl->setColumnStretch(3, 1);
    m_tabs->addTab(filter, u("数据过滤"));
    // Connected only after the rows exist, because filling an empty combo box selects its first
    // entry and would already fire currentIndexChanged.
    for (int i = 0; i < kMaxPayConditions; ++i) {
        connect(m_rows[size_t(i)].field, &QComboBox::currentIndexChanged, this, [this, i] { fieldChanged(i); });
        connect(m_rows[size_t(i)].comp, &QComboBox::currentIndexChanged, this, [this, i] { compChanged(i); });
    }
    // setCondition silences the handlers, so fieldChanged(0) is called by hand afterwards; it
    // works out again which rows are open, leaving just the first one enabled.
    connect(clear, &QPushButton::clicked, this, [this] {
        for (int i = kMaxPayConditions - 1; i >= 0; --i)
            setCondition(i, PayCondition{});
        fieldChanged(0);
    });

    // Page settings.
    auto* other = new QWidget(m_tabs);
    auto* ol = new QGridLayout(other);
    m_key1 = new QComboBox(other);
    m_key1->setObjectName(QStringLiteral("Combo1"));
    m_key1->addItems({u("部门"), u("类别"), u("性别"), u("文化"), u("职务")});
    m_key2 = new QComboBox(other);
    m_key2->setObjectName(QStringLiteral("Combo2"));
    // The extra （无） entry shifts this list by one against Combo1: 类别 is index 1 there and 2 here.
    // The page break tests compare the second index with the first plus one for that reason.
    m_key2->addItems({u("（无）"), u("部门"), u("类别"), u("性别"), u("文化"), u("职务")});
    m_pageBreak = new QCheckBox(sheet ? u("按部门分页打印") : u("按第一汇总字分页打印"), other);
    m_pageBreak->setObjectName(QStringLiteral("Check1"));
    if (summary) {
        ol->addWidget(new QLabel(u("第一关键字："), other), 0, 0);
        ol->addWidget(m_key1, 0, 1);
        ol->addWidget(new QLabel(u("第二关键字："), other), 1, 0);
        ol->addWidget(m_key2, 1, 1);
    } else {
        m_key1->hide();
        m_key2->hide();
    }
    ol->addWidget(m_pageBreak, 2, 0, 1, 2);
    ol->setRowStretch(3, 1);
    // A page that is not added as a tab is still a child of the tab widget and would be drawn over
    // it, hence the hide.
    if (sheet || summary)
        m_tabs->addTab(other, u("其它选项"));
    else
        other->hide();

    m_ok = MakePayButton("btnOK", "确定", this);
    m_ok->setDefault(true);
    auto* cancel = MakePayButton("btnCancel", "取消", this);
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_tabs, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Stored conditions and page settings.
    m_filling = true;
    // Every row is blanked first, so rows beyond the stored conditions start with no field, no
    // comparison and a disabled value.
    for (int i = 0; i < kMaxPayConditions; ++i)
        setCondition(i, PayCondition{});
    if (m_id >= 0) {
        if (auto conds = ReadPayConditions(db, m_id))
            for (size_t i = 0; i < conds->size() && i < size_t(kMaxPayConditions); ++i)
                setCondition(int(i), (*conds)[i]);
    }
    bool pageRow = false;
    if (m_id >= 0 && (sheet || summary)) {
        // Page settings of a definition sit in BankPayFile under a negative FSNO, with the
        // definition id as text in FPayItemID. FItemType holds the page break flag, FItemLen the
        // first key and FPointLen the second.
        auto q = db.prepare(QStringLiteral("SELECT FItemType, FItemLen, FPointLen FROM BankPayFile WHERE FSNO < 0 "
                                           "AND FPayItemID = ?"));
        if (q) {
            q->bind(1, QString::number(m_id));
            if (q->next().valueOr(false)) {
                pageRow = true;
                // Clamped to the entries of each list, five for the first key and six for the
                // second, so an out-of-range number still selects something.
                m_key1->setCurrentIndex(std::clamp(int(q->getInt(1)), 0, 4));
                m_key2->setCurrentIndex(std::clamp(int(q->getInt(2)), 0, 5));
                m_pageBreak->setChecked(q->getInt(0) != 0);
            }
        }
    }
    // Defaults without a stored row: a summary starts with 部门, no second key and no page break;
    // other kinds start with index 1 in both key boxes and the page break ticked.
    if (!pageRow) {
        m_key1->setCurrentIndex(summary ? 0 : 1);
        m_key2->setCurrentIndex(summary ? 0 : 1);
        m_pageBreak->setChecked(!summary);
    }
    m_filling = false;
    for (int i = 0; i < kMaxPayConditions; ++i) {
        // A row opens only when the row above has a field, which keeps the conditions free of
        // gaps. With fields in rows 0 and 1, row 2 can be chosen and row 3 cannot.
        const bool open = i == 0 || m_rows[size_t(i - 1)].field->currentData().toInt() != 0;
        m_rows[size_t(i)].field->setEnabled(open);
        m_rows[size_t(i)].more->setEnabled(open);
    }
    if (summary) {
        // Only the enabled state is set here. Going through updatePageBreak could also change the
        // tick, and the stored choice would be lost.
        m_pageBreak->setEnabled(m_key2->currentIndex() != 0 && m_key2->currentIndex() != m_key1->currentIndex() + 1);
        connect(m_key1, &QComboBox::currentIndexChanged, this, [this] { updatePageBreak(); });
        connect(m_key2, &QComboBox::currentIndexChanged, this, [this] { updatePageBreak(); });
    }
    m_name->selectAll();
    m_name->setFocus();

    // The dialog closes only if save succeeds; after a refusal or an error it stays open with the
    // entries as they were.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgEditPayFilter::definitionName() const {
    return m_name->text().trimmed();
}

// A page break on the first key makes sense only with a second, different key. First key 1 with
// second key 2 is 类别 twice, so the box goes off. The tick changes only when the enabled state
// flips, so moving between two valid pairs keeps the user's choice.
void dlgEditPayFilter::updatePageBreak() {
    const bool on = m_key2->currentIndex() != 0 && m_key2->currentIndex() != m_key1->currentIndex() + 1;
    if (on != m_pageBreak->isEnabled()) {
        m_pageBreak->setEnabled(on);
        m_pageBreak->setChecked(on);
    }
}

void dlgEditPayFilter::fillValues(int i, int field) {
    QComboBox* list = m_rows[size_t(i)].valueList;
    list->clear();
    auto add = [list](const QString& name, const QString& code) {
        // The caption pads the name to 20 characters before the code, but the item data is the
        // code alone, and that is what gets stored and searched for.
        list->addItem(name.leftJustified(20, QLatin1Char(' ')) + code, code);
    };
    const char* sql = nullptr;
    switch (field) {
    case kCondDept:
        sql = "SELECT FObjName, FObjID FROM GLObj WHERE FClsID = 2 AND FObjID <> '*' ORDER BY FObjID";
        break;
    case kCondGroup:
        sql = "SELECT FEmpGroupName, FEmpGroupID FROM GLEmpGroup WHERE FEmpGroupID <> 0 ORDER BY FEmpGroupID";
        break;
    case kCondDuty:
        sql = "SELECT FDutyName, FDuty FROM GLDuty ORDER BY FDuty";
        break;
    case kCondDegree:
        sql = "SELECT FDegreeName, FDegree FROM GLDegree ORDER BY FDegree";
        break;
    case kCondSex:
        add(u("男"), QStringLiteral("TRUE"));
        add(u("女"), QStringLiteral("FALSE"));
        break;
    default:
        break;
    }
    if (sql) {
        auto q = m_db.prepare(QString::fromLatin1(sql));
        if (q)
            while (q->next().valueOr(false))
                add(q->getText(0), q->getText(1));
    }
    // Adding the first entry to an empty combo box selects it; this clears the selection, so a
    // value has to be picked deliberately.
    list->setCurrentIndex(-1);
}

// Unlike setCondition this leaves m_filling alone, so a changed index reaches fieldChanged, which
// sets up the rest of the row and opens the next one. A field that is not offered falls back to
// （无）.
void dlgEditPayFilter::chooseField(int i, int field) {
    QComboBox* f = m_rows[size_t(i)].field;
    const int row = f->findData(field);
    f->setCurrentIndex(row < 0 ? 0 : row);
}

void dlgEditPayFilter::setCondition(int i, const PayCondition& c) {
    // The earlier value is restored at the end and not simply cleared, so calls made inside a
    // longer fill, as in the constructor, do not switch the handlers back on too soon.
    const bool was = m_filling;
    m_filling = true;
    Row& r = m_rows[size_t(i)];
    r.more->setCurrentIndex(c.more == 1 ? 1 : 0);
    const int row = r.field->findData(c.field);
    r.field->setCurrentIndex(row < 0 ? 0 : row);
    // A field this kind does not offer, such as a pay item outside a pay sheet, counts as not set:
    // the row shows （无） and its comparison and value are disabled.
    const bool set = c.field != 0 && row >= 0;
    r.comp->setEnabled(set);
    r.comp->setCurrentIndex(set ? std::clamp(c.comp, 0, 8) : -1);
    // The value list must be refilled for the new field before the stored code is looked up in it
    // below.
    fillValues(i, set ? c.field : 0);
    const bool list = set && isListField(c.field);
    r.valueList->setVisible(list);
    r.valueText->setVisible(!list);
    r.valueText->setText(list ? QString() : c.value);
    if (list) {
        // A code that is no longer in the list leaves nothing selected. Sex is more lenient:
        // "false" in any case or "0" selects 女 at index 1, and other non-empty text selects 男 at
        // index 0.
        int v = r.valueList->findData(c.value);
        if (v < 0 && c.field == kCondSex && !c.value.isEmpty())
            v = c.value.compare(u("FALSE"), Qt::CaseInsensitive) == 0 || c.value == u("0") ? 1 : 0;
        r.valueList->setCurrentIndex(v);
    }
    const bool empty = c.comp == kCompIsEmpty || c.comp == kCompNotEmpty;
    r.valueText->setEnabled(set && !empty);
    r.valueList->setEnabled(set && !empty);
    m_filling = was;
}

PayCondition dlgEditPayFilter::conditionOf(int i) const {
    const Row& r = m_rows[size_t(i)];
    PayCondition c;
    // The first row reports -1 because it has nothing before it to be joined to; setCondition
    // turns anything but 1 back into index 0.
    c.more = i == 0 ? -1 : r.more->currentIndex();
    c.field = r.field->currentData().toInt();
    // A blank comparison box has index -1, which is passed on as comparison 0.
    c.comp = std::max(0, r.comp->currentIndex());
    c.value = r.valueList->isVisibleTo(const_cast<dlgEditPayFilter*>(this)) ? r.valueList->currentData().toString()
                                                                           : r.valueText->text().trimmed();
    return c;
}

void dlgEditPayFilter::removeCondition(int i) {
    // The conditions below move up one row.
    std::vector<PayCondition> below;
    // The rows below are read before any is written, since setCondition overwrites them. With rows
    // 0 to 3 in use, removing row 1 moves 2 to 1 and 3 to 2, and blanks the rest. Rows without a
    // field are skipped, so gaps close.
    for (int k = i + 1; k < kMaxPayConditions; ++k)
        if (m_rows[size_t(k)].field->currentData().toInt() != 0)
            below.push_back(conditionOf(k));
    for (int k = i; k < kMaxPayConditions; ++k)
        setCondition(k, k - i < int(below.size()) ? below[size_t(k - i)] : PayCondition{});
}

// Choosing （无） removes the row and moves the later ones up. Choosing another field starts the
// condition afresh with comparison 0 and no value, because the old value belonged to the old
// field.
void dlgEditPayFilter::fieldChanged(int i) {
    if (m_filling)
        return;
    Row& r = m_rows[size_t(i)];
    const int field = r.field->currentData().toInt();
    if (field == 0) {
        m_filling = true;
        removeCondition(i);
        m_filling = false;
    } else {
        PayCondition c;
        c.more = r.more->currentIndex();
        c.field = field;
        c.comp = 0;
        setCondition(i, c);
        // A following row that is still empty takes over this row's connective as its starting
        // choice; one already in use keeps its own.
        if (i + 1 < kMaxPayConditions) {
            Row& next = m_rows[size_t(i + 1)];
            if (next.field->currentData().toInt() == 0)
                next.more->setCurrentIndex(r.more->currentIndex());
        }
    }
    // A removal can move a row joined by 或 into the first place, where its connective is hidden,
    // so it is put back to index 0.
    m_rows[0].more->setCurrentIndex(0);
    for (int k = 0; k < kMaxPayConditions; ++k) {
        const bool open = k == 0 || m_rows[size_t(k - 1)].field->currentData().toInt() != 0;
        m_rows[size_t(k)].field->setEnabled(open);
        m_rows[size_t(k)].more->setEnabled(open);
    }
}

void dlgEditPayFilter::compChanged(int i) {
    if (m_filling)
        return;
    Row& r = m_rows[size_t(i)];
    const int comp = r.comp->currentIndex();
    const bool empty = comp == kCompIsEmpty || comp == kCompNotEmpty;
    // The emptiness comparisons take no value. The cleared text box replaces the list, so
    // conditionOf returns an empty value for the row.
    if (empty) {
        r.valueList->hide();
        r.valueText->show();
        r.valueText->clear();
    }
    r.valueText->setEnabled(!empty);
    r.valueList->setEnabled(!empty);
}

// Checks run in the order name and items, then conditions, and nothing is written to the
// definition until both pass. Each failure shows its message and returns false, which keeps the
// dialog open.
bool dlgEditPayFilter::save() {
    PayDefinitionSave d;
    d.id = m_id;
    d.kind = m_kind;
    d.name = m_name->text();
    for (int i = 0; i < m_items->count(); ++i)
        if (m_items->item(i)->checkState() == Qt::Checked)
            d.items.push_back(m_items->item(i)->data(Qt::UserRole).toInt());
    // Saving the definitions every set starts with is logged from the
    // moment the name has passed.
    const QString logId = PayDefinitionLogId(d.name);
    auto log = [&](int state) {
        if (!logId.isEmpty())
            db::WriteLog(m_db, logId, state);
    };
    if (auto refusal = RefusePayDefinition(d)) {
        m_tabs->setCurrentIndex(0);
        // The refusal is told apart by its text. Missing items mean the name was accepted, so this
        // case is logged as started and, once the message is closed, as failed; other refusals
        // here leave no log entry.
        const bool atItems = *refusal == u(kNoDefinitionItemsText);
        if (atItems)
            log(db::LogState::Started);
        common::ShowInfo(*refusal);
        if (atItems)
            log(db::LogState::Failed);
        m_name->setFocus();
        return false;
    }
    log(db::LogState::Started);
    // Stops at the first row without a field, which is the end of the conditions because rows are
    // opened and removed without leaving gaps.
    for (int i = 0; i < kMaxPayConditions && m_rows[size_t(i)].field->currentData().toInt() != 0; ++i)
        d.conditions.push_back(conditionOf(i));
    // Stays at -1 unless the check names a row, in which case the focus goes to that row's value
    // control.
    int row = -1;
    if (auto refusal = RefusePayConditions(d.conditions, &row)) {
        // The conditions page is brought forward first, since a control on a hidden page could not
        // take the focus.
        m_tabs->setCurrentIndex(1);
        common::ShowInfo(*refusal);
        if (row >= 0) {
            Row& r = m_rows[size_t(row)];
            (r.valueList->isVisibleTo(this) ? static_cast<QWidget*>(r.valueList) : r.valueText)->setFocus();
        }
        return false;
    }
    d.pageBreak = m_pageBreak->isChecked();
    d.firstKey = m_key1->currentIndex();
    d.secondKey = m_key2->currentIndex();
    auto id = SavePayDefinition(m_db, d);
    if (!id) {
        common::ReportError(u("保存工资过滤器时发生错误。"));
        log(db::LogState::Failed);
        return false;
    }
    // A new definition had -1 until now; from here on the dialog refers to the stored record.
    m_id = *id;
    log(db::LogState::Succeeded);
    return true;
}

}  // namespace qb::payroll
