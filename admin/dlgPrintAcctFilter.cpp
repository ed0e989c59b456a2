/*
 * Builds a reusable filter dialog and turns its fields into SQL fragments with bound parameters.
 * The constructor puts the log page and the two list pages into one stack; prepareListFace() then
 * picks caption, help topic and page for a base-data list, while the log is chosen through
 * setTag() and showPage(). run() shows the dialog and judges the outcome by the tag, which onOk()
 * sets to "OK". Afterwards listCondition() joins the code ranges, account level and deleted flag
 * that belong to the current face.
 */
#include "admin/dlgPrintAcctFilter.h"

#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "common/code_ranges.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::admin {

namespace {

// One hook serves every instance of the dialog. Being a local static, it is created on first use
// and so does not depend on the order in which other statics are initialised.
dlgPrintAcctFilter::Answer& AnswerHook() {
    static dlgPrintAcctFilter::Answer answer;
    return answer;
}

const QString kLogTag = QStringLiteral("Log");
// Upper bound of the level box only; AccountLevelCondition() lowers the level further to what the
// account set really has.
constexpr int kMaxAccountLevel = 6;

// Selects the first entry, which is "(全部)" in both lists filled here.
void Fill(QComboBox* list, const std::vector<FilterListEntry>& entries) {
    for (const FilterListEntry& e : entries)
        list->addItem(e.text, e.data);
    list->setCurrentIndex(0);
}

}  // namespace

// The item data is not the list position: with driftRegime the last entry stands at index 6 but
// carries 7. Read the data, not the index.
std::vector<FilterListEntry> LogFunctionGroups(bool driftRegime) {
    std::vector<FilterListEntry> groups = {{QStringLiteral("(全部)"), 0},
                                           {QStringLiteral("基础数据"), 1},
                                           {QStringLiteral("初始化"), 2},
                                           {QStringLiteral("总账"), 3}};
    if (driftRegime) {
        groups.push_back({QStringLiteral("工资"), 4});
        groups.push_back({QStringLiteral("固定资产"), 5});
        groups.push_back({QStringLiteral("财务分析"), 7});
    }
    return groups;
}

QString FunctionGroupLetter(int data) {
    if (data < 1 || data > 7)
        return QString();
    // Counts on from 'C', so 1 gives 'D' and 7 gives 'J'. The check above keeps 0, the data of
    // "(全部)", from yielding a letter.
    return QString(QChar(u'C' + data));
}

std::vector<FilterListEntry> LogStateEntries() {
    return {{QStringLiteral("(全部)"), 0},
            {QStringLiteral("开始"), 1},
            {QStringLiteral("取消"), 2},
            {QStringLiteral("成功"), 3},
            {QStringLiteral("失败"), 4}};
}

QStringList LogUserNames(Db& db) {
    QStringList users;
    auto q = db.prepare(QStringLiteral("SELECT FUser FROM SysUsers ORDER BY FUser"));
    if (!q)
        return users;
    // next() reports two things: a failed step ends the loop through the outer test, the end of
    // the rows through the inner one. Names read before a failure are kept.
    while (auto has = q->next()) {
        if (!*has)
            break;
        users << q->getText(0);
    }
    return users;
}

void BoundCondition::append(const BoundCondition& other) {
    // The SQL and the parameters must grow together and in the same order, since each "?" is bound
    // by position.
    sql += other.sql;
    params.insert(params.end(), other.params.begin(), other.params.end());
}

// The codes travel as parameters, but the column name is put into the text itself, so it has to be
// a name fixed in the program. For the pairs 101 to 109 and 203 to 203 the result is " AND ((col
// >= ? AND col <= ?) OR col = ?)" with 101, 109, 203.
BoundCondition CodeRangeCondition(const QString& ranges, const QString& column) {
    BoundCondition c;
    common::CodeRangeList list;
    if (!list.begin(ranges))
        return c;
    QStringList terms;
    QString from, to;
    while (list.next(from, to)) {
        // Equal bounds are tested first, so that a single code becomes one comparison with one
        // parameter instead of a range.
        if (from == to) {
            terms << QStringLiteral("%1 = ?").arg(column);
            c.params.push_back(from);
        } else if (to.isEmpty()) {
            terms << QStringLiteral("%1 >= ?").arg(column);
            c.params.push_back(from);
        } else if (from.isEmpty()) {
            terms << QStringLiteral("%1 <= ?").arg(column);
            c.params.push_back(to);
        } else {
            terms << QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(column);
            c.params.push_back(from);
            c.params.push_back(to);
        }
    }
    // The outer brackets keep the OR terms together; without them the AND before them would bind
    // to the first term alone.
    if (!terms.isEmpty())
        c.sql = QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return c;
}

BoundCondition AccountLevelCondition(int level, const QString& column) {
    BoundCondition c;
    const auto& s = common::CurrentSession;
    // The smaller of the two counts guards the index below when the session names more levels than
    // it has lengths for.
    const int last = qMin(s.codeLevels, int(s.codeLengths.size()));
    if (level < 1 || last < 1)
        return c;
    c.sql = QStringLiteral(" AND length(%1) <= ?").arg(column);
    // Levels count from 1 and the lengths from 0. With lengths 3, 5, 7 and three levels, level 2
    // gives 5, and level 6 is lowered to 3 and gives 7.
    c.params.push_back(s.codeLengths[std::size_t(qMin(level, last) - 1)]);
    return c;
}

QDate EarliestLogDate(Db& db) {
    // Min() over an empty table still returns one row holding null, so the validity of the date
    // has to be tested as well as the success of the query.
    auto value = db.scalar(QStringLiteral("SELECT Min(FDate) AS MinDate FROM GLLog"));
    const QDate date = value ? value->toDate() : QDate();
    return date.isValid() ? date : QDate::currentDate();
}

// The order matters: lblPrompt2 has to exist before buildListPages() moves it to page "pic0", and
// m_pages before either build function adds a page to it.
dlgPrintAcctFilter::dlgPrintAcctFilter(Db& db, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPrintAcctFilter"));
    setModal(true);
    auto* top = new QVBoxLayout(this);

    auto* prompts = new QVBoxLayout;
    lblPrompt = new QLabel(QStringLiteral("代码范围："), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    txtAcctID = new QLineEdit(this);
    txtAcctID->setObjectName(QStringLiteral("txtAcctID"));
    txtAcctID->setMinimumWidth(300);
    lblPrompt->setBuddy(txtAcctID);
    lblPrompt2 = new QLabel(QStringLiteral("科目级别："), this);
    lblPrompt2->setObjectName(QStringLiteral("lblPrompt2"));
    lblMsg = new QLabel(QStringLiteral("输入代码代码范围（以逗号分隔），如：101-109,203"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    prompts->addWidget(lblPrompt);
    prompts->addWidget(txtAcctID);
    prompts->addWidget(lblMsg);
    top->addLayout(prompts);

    m_pages = new QStackedWidget(this);
    top->addWidget(m_pages);
    buildLogPage(db);
    buildListPages();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { onOk(); });
    // Goes through the virtual reject(), the same path QDialog takes for Escape, so both ways of
    // leaving treat the tag alike.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgPrintAcctFilter::buildLogPage(Db& db) {
    pageLog = new QWidget(m_pages);
    pageLog->setObjectName(QStringLiteral("pageLog"));
    auto* grid = new QGridLayout(pageLog);
    lstUser = new QComboBox(pageLog);
    lstUser->setObjectName(QStringLiteral("lstUser"));
    // This entry has to stay first: index 0 means no restriction to a user, and the real names
    // follow from index 1.
    lstUser->addItem(QStringLiteral("(所有用户)"));
    lstUser->addItems(LogUserNames(db));
    lstUser->setCurrentIndex(0);
    lstFunction = new QComboBox(pageLog);
    lstFunction->setObjectName(QStringLiteral("lstFunction"));
    Fill(lstFunction, LogFunctionGroups(DriftRegime));
    // Choosing a group keeps its letter in the list's tag; "(全部)" leaves it.
    connect(lstFunction, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString letter = FunctionGroupLetter(lstFunction->itemData(index).toInt());
        // The property stays unset until a real group is chosen. As "(全部)" does not clear it, it
        // has to be read together with the current item.
        if (!letter.isEmpty())
            lstFunction->setProperty("Tag", letter);
    });
    lstStatus = new QComboBox(pageLog);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    Fill(lstStatus, LogStateEntries());
    txtStartDate = new QDateEdit(pageLog);
    txtStartDate->setObjectName(QStringLiteral("txtStartDate"));
    txtEndDate = new QDateEdit(pageLog);
    txtEndDate->setObjectName(QStringLiteral("txtEndDate"));
    for (QDateEdit* edit : {txtStartDate, txtEndDate}) {
        edit->setCalendarPopup(true);
        common::ApplyDateFormat(edit);
    }
    // The initial range runs from the first log entry to today and thus covers the log up to now;
    // on an empty log both dates are today.
    txtStartDate->setDate(EarliestLogDate(db));
    txtEndDate->setDate(QDate::currentDate());

    auto label = [this](const char* text, QWidget* buddy) {
        // The captions arrive as narrow UTF-8 literals and need the explicit conversion to keep
        // their Chinese text.
        auto* l = new QLabel(QString::fromUtf8(text), pageLog);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("用户名：", lstUser), 0, 0);
    grid->addWidget(lstUser, 0, 1, 1, 3);
    grid->addWidget(label("操作：", lstFunction), 1, 0);
    grid->addWidget(lstFunction, 1, 1, 1, 3);
    grid->addWidget(label("状态：", lstStatus), 2, 0);
    grid->addWidget(lstStatus, 2, 1, 1, 3);
    grid->addWidget(label("日期起：", txtStartDate), 3, 0);
    grid->addWidget(txtStartDate, 3, 1);
    grid->addWidget(label("止：", txtEndDate), 3, 2);
    grid->addWidget(txtEndDate, 3, 3);
    addPage(pageLog);
}

void dlgPrintAcctFilter::buildListPages() {
    pic0 = new QWidget(m_pages);
    pic0->setObjectName(QStringLiteral("pic0"));
    auto* level = new QHBoxLayout(pic0);
    level->setContentsMargins(0, 0, 0, 0);
    txtAcctLevel = new IntegerBox(pic0);
    txtAcctLevel->setObjectName(QStringLiteral("txtAcctLevel"));
    txtAcctLevel->setRange(1, kMaxAccountLevel);
    txtAcctLevel->setValue(1);
    txtAcctLevel->setMaximumWidth(60);
    // The label was created on the dialog itself; it moves here so that it appears and disappears
    // with the level box.
    lblPrompt2->setParent(pic0);
    lblPrompt2->setBuddy(txtAcctLevel);
    level->addWidget(lblPrompt2);
    level->addWidget(txtAcctLevel);
    level->addStretch();
    addPage(pic0);

    pageObj = new QWidget(m_pages);
    pageObj->setObjectName(QStringLiteral("pageObj"));
    auto* objLayout = new QVBoxLayout(pageObj);
    objLayout->setContentsMargins(0, 0, 0, 0);
    Shape1 = new QFrame(pageObj);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::StyledPanel);
    auto* options = new QVBoxLayout(Shape1);
    optPrintAllObj = new QRadioButton(QStringLiteral("打印所有核算项目"), Shape1);
    optPrintAllObj->setObjectName(QStringLiteral("optPrintAllObj"));
    optPrintUndeletedObj = new QRadioButton(QStringLiteral("打印未删除的核算项目"), Shape1);
    optPrintUndeletedObj->setObjectName(QStringLiteral("optPrintUndeletedObj"));
    optPrintDeletedObj = new QRadioButton(QStringLiteral("打印已删除的核算项目"), Shape1);
    optPrintDeletedObj->setObjectName(QStringLiteral("optPrintDeletedObj"));
    auto* group = new QButtonGroup(Shape1);
    for (QRadioButton* o : {optPrintAllObj, optPrintUndeletedObj, optPrintDeletedObj}) {
        group->addButton(o);
        options->addWidget(o);
    }
    optPrintUndeletedObj->setChecked(true);
    Shape2 = new QFrame(pageObj);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setFrameShape(QFrame::HLine);
    objLayout->addWidget(Shape1);
    objLayout->addWidget(Shape2);
    addPage(pageObj);
}

void dlgPrintAcctFilter::setTag(const QString& tag) {
    m_tag = tag;
    // Any other tag is stored without touching the help topic, so a topic set by prepareListFace()
    // stays in force.
    if (tag == kLogTag)
        common::SetFormHelpTopic(this, QStringLiteral("FindLog"));
}

void dlgPrintAcctFilter::prepareListFace(ListFace face, const QString& className) {
    m_face = face;
    // An "OK" left from the previous use would make run() return true even after a cancel, so the
    // tag is emptied before the dialog is shown again.
    m_tag.clear();
    switch (face) {
    case ListFace::Accounts:
        setWindowTitle(QStringLiteral("科目表"));
        common::SetFormHelpTopic(this, QStringLiteral("FindAcct"));
        break;
    case ListFace::Currencies:
        setWindowTitle(QStringLiteral("货币表"));
        common::SetFormHelpTopic(this, QStringLiteral("FindCy"));
        break;
    case ListFace::InventoryItems:
        setWindowTitle(QStringLiteral("存货表"));
        common::SetFormHelpTopic(this, QStringLiteral("FindICItem"));
        break;
    case ListFace::Items:
        setWindowTitle(QStringLiteral("核算项目表：") + className);
        common::SetFormHelpTopic(this, QString());
        break;
    }
    // The code box and its prompts belong to all four faces, so they are shown whatever an earlier
    // use did to them. lblPrompt2 sits on page "pic0" and is seen only with that page.
    for (QWidget* w : {static_cast<QWidget*>(lblPrompt), static_cast<QWidget*>(txtAcctID),
                       static_cast<QWidget*>(lblMsg), static_cast<QWidget*>(lblPrompt2)})
        w->show();
    if (face == ListFace::Accounts) {
        showPage(QStringLiteral("pic0"));
    } else if (face == ListFace::Items) {
        optPrintUndeletedObj->setChecked(true);
        showPage(QStringLiteral("pageObj"));
    } else {
        // Currencies and inventory items have no options beyond the code box, so the whole stack
        // goes; showPage() brings it back for the next face that needs it.
        m_pages->hide();
    }
    // The face decides the height: the level row or the option frame.
    adjustSize();
    txtAcctID->setFocus();
}

ItemChoice dlgPrintAcctFilter::itemChoice() const {
    if (optPrintAllObj->isChecked())
        return ItemChoice::All;
    // Undeleted is the answer whenever neither of the other two options is checked, which matches
    // the default choice.
    return optPrintDeletedObj->isChecked() ? ItemChoice::Deleted : ItemChoice::Undeleted;
}

// Each part begins with " AND " or is empty, so the result can follow an existing WHERE condition
// directly. For the items face the query must contain GLObj under that very name.
BoundCondition dlgPrintAcctFilter::listCondition(const QString& codeColumn) const {
    BoundCondition c = CodeRangeCondition(txtAcctID->text(), codeColumn);
    // A blank level box counts as level 1, the narrowest choice, not as no limit.
    if (m_face == ListFace::Accounts)
        c.append(AccountLevelCondition(int(txtAcctLevel->isBlank() ? 1 : txtAcctLevel->value()), codeColumn));
    if (m_face == ListFace::Items) {
        // A null FDeleted is not true here, and COALESCE turns it into 0 in the other branch, so
        // such an item counts as undeleted. For ItemChoice::All no condition is added.
        if (itemChoice() == ItemChoice::Deleted)
            c.sql += QStringLiteral(" AND GLObj.FDeleted");
        else if (itemChoice() == ItemChoice::Undeleted)
            c.sql += QStringLiteral(" AND NOT COALESCE(GLObj.FDeleted, 0)");
    }
    return c;
}

void dlgPrintAcctFilter::addPage(QWidget* page) { m_pages->addWidget(page); }

// Returns the first page whose objectName matches, so names have to be unique; null when there is
// none.
QWidget* dlgPrintAcctFilter::page(const QString& name) const {
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            return m_pages->widget(i);
    return nullptr;
}

void dlgPrintAcctFilter::showPage(const QString& name) {
    // An unknown name changes nothing: the page shown before stays, and a hidden stack stays
    // hidden.
    if (QWidget* w = page(name)) {
        m_pages->setCurrentWidget(w);
        m_pages->show();
    }
}

QWidget* dlgPrintAcctFilter::currentPage() const { return m_pages->currentWidget(); }

bool dlgPrintAcctFilter::run() {
    // With a hook installed no event loop runs: the dialog is shown, the hook acts on it at once,
    // and it is hidden again. Since exec() then gives no result code, both paths are judged by the
    // tag.
    if (AnswerHook()) {
        show();
        AnswerHook()(*this);
        hide();
    } else {
        exec();
    }
    return m_tag == QLatin1String("OK");
}

void dlgPrintAcctFilter::onOk() {
    m_tag = QStringLiteral("OK");
    hide();
    QDialog::accept();
}

void dlgPrintAcctFilter::reject() {
    // Only the "Log" tag is emptied, so callers have to set or clear the tag anew before each
    // run().
    if (m_tag == kLogTag)
        m_tag.clear();
    hide();
    QDialog::reject();
}

// Handing back the previous hook lets a caller restore it later; installing an empty function
// makes run() use exec() again.
dlgPrintAcctFilter::Answer dlgPrintAcctFilter::InstallAnswer(Answer answer) {
    Answer previous = std::move(AnswerHook());
    AnswerHook() = std::move(answer);
    return previous;
}

}  // namespace qb::admin
