#include "admin/dlgPrintAcctFilter.h"

#include "admin/admin_globals.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::admin {

namespace {

dlgPrintAcctFilter::Answer& AnswerHook() {
    static dlgPrintAcctFilter::Answer answer;
    return answer;
}

const QString kLogTag = QStringLiteral("Log");

void Fill(QComboBox* list, const std::vector<FilterListEntry>& entries) {
    for (const FilterListEntry& e : entries)
        list->addItem(e.text, e.data);
    list->setCurrentIndex(0);
}

}  // namespace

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
    while (auto has = q->next()) {
        if (!*has)
            break;
        users << q->getText(0);
    }
    return users;
}

QDate EarliestLogDate(Db& db) {
    auto value = db.scalar(QStringLiteral("SELECT Min(FDate) AS MinDate FROM GLLog"));
    const QDate date = value ? value->toDate() : QDate();
    return date.isValid() ? date : QDate::currentDate();
}

dlgPrintAcctFilter::dlgPrintAcctFilter(Db& db, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPrintAcctFilter"));
    setModal(true);
    auto* top = new QVBoxLayout(this);

    auto* prompts = new QHBoxLayout;
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    txtAcctID = new QLineEdit(this);
    txtAcctID->setObjectName(QStringLiteral("txtAcctID"));
    lblPrompt2 = new QLabel(this);
    lblPrompt2->setObjectName(QStringLiteral("lblPrompt2"));
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    prompts->addWidget(lblPrompt);
    prompts->addWidget(txtAcctID);
    prompts->addWidget(lblPrompt2);
    prompts->addWidget(lblMsg);
    top->addLayout(prompts);

    m_pages = new QStackedWidget(this);
    top->addWidget(m_pages);
    buildLogPage(db);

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
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgPrintAcctFilter::buildLogPage(Db& db) {
    pageLog = new QWidget(m_pages);
    pageLog->setObjectName(QStringLiteral("pageLog"));
    auto* grid = new QGridLayout(pageLog);
    lstUser = new QComboBox(pageLog);
    lstUser->setObjectName(QStringLiteral("lstUser"));
    lstUser->addItem(QStringLiteral("(所有用户)"));
    lstUser->addItems(LogUserNames(db));
    lstUser->setCurrentIndex(0);
    lstFunction = new QComboBox(pageLog);
    lstFunction->setObjectName(QStringLiteral("lstFunction"));
    Fill(lstFunction, LogFunctionGroups(DriftRegime));
    // Choosing a group keeps its letter in the list's tag; "(全部)" leaves it.
    connect(lstFunction, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString letter = FunctionGroupLetter(lstFunction->itemData(index).toInt());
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
    txtStartDate->setDate(EarliestLogDate(db));
    txtEndDate->setDate(QDate::currentDate());

    grid->addWidget(new QLabel(QStringLiteral("用户："), pageLog), 0, 0);
    grid->addWidget(lstUser, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("功能："), pageLog), 1, 0);
    grid->addWidget(lstFunction, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("状态："), pageLog), 2, 0);
    grid->addWidget(lstStatus, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("日期："), pageLog), 3, 0);
    grid->addWidget(txtStartDate, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), pageLog), 3, 2);
    grid->addWidget(txtEndDate, 3, 3);
    addPage(pageLog);
}

void dlgPrintAcctFilter::addPage(QWidget* page) { m_pages->addWidget(page); }

QWidget* dlgPrintAcctFilter::page(const QString& name) const {
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            return m_pages->widget(i);
    return nullptr;
}

void dlgPrintAcctFilter::showPage(const QString& name) {
    if (QWidget* w = page(name))
        m_pages->setCurrentWidget(w);
}

QWidget* dlgPrintAcctFilter::currentPage() const { return m_pages->currentWidget(); }

bool dlgPrintAcctFilter::run() {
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
    if (m_tag == kLogTag)
        m_tag.clear();
    hide();
    QDialog::reject();
}

dlgPrintAcctFilter::Answer dlgPrintAcctFilter::InstallAnswer(Answer answer) {
    Answer previous = std::move(AnswerHook());
    AnswerHook() = std::move(answer);
    return previous;
}

}  // namespace qb::admin
