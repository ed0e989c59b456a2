/*
 * Builds a tabbed dialog in which the user puts together a report formula piece by piece. The
 * constructor creates the pages, wires the buttons and then fills the lists from the database. An
 * apply button checks its inputs, has a guide function turn them into text, and passes that to
 * insertPiece, which writes into the one formula box shared by the tabs. The account and date
 * pages share parallel arrays, so most handlers work from an index: account and item boxes 0 and 1
 * belong to the account page, 2 and 3 to the date page. The dialog closes through accept or
 * reject, which record the outcome in m_tag.
 */
#include "reports/dlgReportGuide.h"

#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "reports/report_guide.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::reports {

namespace {

// The Chinese captions are narrow literals holding UTF-8 bytes, so they must come through here;
// fromLatin1, used for the ASCII names, would turn them into garbage.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kMatchChrNote[] =
    "说明：1.在“账上取数”向导界面，设置好取数条件。2.在本界面，按“填入通配符取数公式”按钮。3.修改第一（科目）和/或第三"
    "个（核算项目）参数为通配符形式(至少修改一个)，如：“113##”或“A0#”。4.当\"科目代码\"或\"核算项目代码\"中有一个带有通配符时，"
    "另一个可带有起止范围，但带有通配符的科目或核算项目不能有起止范围。5.每一个通配符“#”只匹配一个字符。";
constexpr char kAutoTransNote[] =
    "特别说明：1.为保证表间取数的正确，最好先打开对应的报表并进行保存操作；2.自动转帐的表间取数公式对应的单元格内容必须为数字(否则"
    "提示“#公式非法”)";
// The whole entry, padding and caption included, is shown in the combo box and later handed to
// guide::FunctionPiece, so a change to this layout also changes what that function receives.
constexpr const char* kFunctions[] = {"SUM              求和", "AVG            平均数", "COUNT            计数",
                                      "MAX            最大值", "MIN            最小值"};
// The constructor loops over exactly seven entries and numbers the button names by position, so a
// new operator needs the loop bound and the size of m_ops changed too.
constexpr const char* kOperators[] = {"+", "-", "*", "/", "\\", "(", ")"};

// The box is created without a parent; it gets one, and so an owner, when it is added to a layout
// that is installed on a page. The object name is ASCII, hence fromLatin1.
QLineEdit* codeBox(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The button takes no focus, so clicking it does not by itself pull the focus out of a code box
// and set off the FocusOut handling in eventFilter. It is checkable, so a click leaves it pressed
// until lookUpPressed unchecks it.
QToolButton* lookButton(const char* name) {
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QComboBox* listBox(const char* name) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace

// The order of steps matters. The page functions must run first, because they create the buttons,
// boxes and lists that the connection loops dereference, and the lists are filled only after the
// signals are connected.
dlgReportGuide::dlgReportGuide(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgReportGuide"));
    setWindowTitle(u("自定义报表公式向导"));
    auto* root = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("Tab1"));
    m_tabs->addTab(accountPage(), u("账上取数"));
    m_tabs->addTab(reportPage(), u("表间取数"));
    m_tabs->addTab(functionPage(), u("运算函数"));
    m_tabs->addTab(datePage(), u("日期段取数"));
    m_tabs->addTab(matchPage(), u("通配符取数"));
    root->addWidget(m_tabs);

    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(new QLabel(u("公式：")));
    m_formula = new QLineEdit;
    m_formula->setObjectName(QStringLiteral("txtFormula"));
    formulaRow->addWidget(m_formula, 1);
    root->addLayout(formulaRow);

    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        m_ops[size_t(i)] = new QPushButton(QString::fromLatin1(kOperators[i]));
        m_ops[size_t(i)]->setObjectName(QStringLiteral("btnOp%1").arg(i));
        // Push buttons in a QDialog are auto-default unless told otherwise, so one holding the
        // focus would take the Enter key away from the OK button.
        m_ops[size_t(i)]->setAutoDefault(false);
        m_ops[size_t(i)]->setFixedWidth(32);
        buttons->addWidget(m_ops[size_t(i)]);
        // The lambda captures i by value; a reference would point at a loop variable that is gone
        // by the time the button is clicked.
        connect(m_ops[size_t(i)], &QPushButton::clicked, this,
                [this, i] { insertPiece(QString::fromLatin1(kOperators[i])); });
    }
    buttons->addStretch(1);
    m_ok = new QPushButton(u("确定"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel = new QPushButton(u("取消"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_ok->setDefault(true);  // Enter confirms, Esc cancels
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    root->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &dlgReportGuide::accept);
    connect(m_cancel, &QPushButton::clicked, this, &dlgReportGuide::reject);

    // Apply and clear buttons are indexed by tab, 0 to 4. Whichever page it sits on, a clear
    // button empties the shared formula box and leaves the inputs of the page alone.
    for (int page = 0; page < 5; ++page) {
        m_apply[size_t(page)]->setAutoDefault(false);
        m_clear[size_t(page)]->setAutoDefault(false);
        connect(m_clear[size_t(page)], &QPushButton::clicked, this, [this] {
            m_formula->clear();
            m_formula->setFocus();
        });
    }
    connect(m_apply[0], &QPushButton::clicked, this, &dlgReportGuide::applyAccount);
    connect(m_apply[1], &QPushButton::clicked, this, &dlgReportGuide::applyReport);
    connect(m_apply[2], &QPushButton::clicked, this, &dlgReportGuide::applyFunction);
    connect(m_apply[3], &QPushButton::clicked, this, &dlgReportGuide::applyDate);
    connect(m_apply[4], &QPushButton::clicked, this, &dlgReportGuide::applyMatch);
    for (int box = 0; box < 8; ++box) {
        connect(m_look[size_t(box)], &QToolButton::clicked, this, [this, box] { lookUpPressed(box); });
        // Boxes 0 to 3 are account boxes and 4 to 7 item boxes, so box 5 is m_obj[1], the end item
        // on the account page. lookUpPressed and eventFilter use the same numbering, and the three
        // must stay in step.
        QLineEdit* edit = box < 4 ? m_acct[size_t(box)] : m_obj[size_t(box - 4)];
        edit->installEventFilter(this);
    }
    for (int page = 0; page < 2; ++page)
        connect(m_cls[size_t(page)], &QComboBox::currentIndexChanged, this, [this, page] { classChanged(page); });

    // The formula box's selection, kept while the box has no focus (a line
    // edit drops it when the focus leaves).
    auto keep = [this] {
        // With "B1" selected in "A1+B1" this stores start 3 and length 2. When the selection
        // vanishes because the focus has left, neither branch runs and those values survive; a
        // caret move counts only while the box has the focus.
        if (m_formula->hasSelectedText())
            m_keptSelection = {m_formula->selectionStart(), int(m_formula->selectedText().size())};
        else if (m_formula->hasFocus())
            m_keptSelection = {m_formula->cursorPosition(), 0};
    };
    connect(m_formula, &QLineEdit::selectionChanged, this, keep);
    connect(m_formula, &QLineEdit::cursorPositionChanged, this, keep);
    connect(m_formula, &QLineEdit::textChanged, this, [this] {
        // Text can also change while the box has no focus, through a clear button or insertPiece,
        // and keep ignores that case. Without this the stored range would describe the old text;
        // after a clear it becomes 0, 0.
        if (!m_formula->hasSelectedText())
            m_keptSelection = {m_formula->cursorPosition(), 0};
    });
    // Tab runs through each page in reading order.
    auto chain = [](std::initializer_list<QWidget*> widgets) {
        const QWidget* previous = nullptr;
        for (QWidget* w : widgets) {
            if (previous)
                QWidget::setTabOrder(const_cast<QWidget*>(previous), w);
            previous = w;
        }
    };
    // setTabOrder needs both widgets in the same window, so this must come after the pages have
    // been placed in the dialog. The look-up buttons are left out because they accept no focus.
    chain({m_acct[0], m_acct[1], m_cls[0], m_obj[0], m_obj[1], m_cy[0], m_param[0], m_year, m_period, m_apply[0],
           m_clear[0]});
    chain({m_acct[2], m_acct[3], m_cls[1], m_obj[2], m_obj[3], m_cy[1], m_param[1], m_date[0], m_date[1], m_apply[3],
           m_clear[3]});

    fillLists();
    common::PrepareForm(this, common::FormFlags::Dialog | common::FormFlags::DateOrder);
}

dlgReportGuide::~dlgReportGuide() = default;

// The grid has six columns: label, box, button, then the same again for the end of the range. The
// combo boxes span two columns so that they line up with a box and its button.
QWidget* dlgReportGuide::accountPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page0"));
    auto* g = new QGridLayout(page);
    m_acct[0] = codeBox("txtStartAcct");
    m_acct[1] = codeBox("txtEndAcct");
    m_obj[0] = codeBox("txtStartObj");
    m_obj[1] = codeBox("txtEndObj");
    m_look[0] = lookButton("btnLookStartAcct");
    m_look[1] = lookButton("btnLookEndAcct");
    // The item look-up buttons start at index 4, since 2 and 3 are the account buttons of the date
    // page. The button for item box i is therefore m_look[4 + i], which classChanged relies on.
    m_look[4] = lookButton("btnLookStartObj");
    m_look[5] = lookButton("btnLookEndObj");
    m_cls[0] = listBox("lstCls");
    m_cy[0] = listBox("lstCy");
    m_param[0] = listBox("lstParam");
    m_year = listBox("lstAcctYear");
    m_period = listBox("lstAcctPeriod");
    m_objLabels[0] = new QLabel(u("项目代码："));
    m_objLabels[1] = new QLabel(u("至"));
    g->addWidget(new QLabel(u("科目代码：")), 0, 0);
    g->addWidget(m_acct[0], 0, 1);
    g->addWidget(m_look[0], 0, 2);
    g->addWidget(new QLabel(u("至")), 0, 3);
    g->addWidget(m_acct[1], 0, 4);
    g->addWidget(m_look[1], 0, 5);
    g->addWidget(new QLabel(u("项目类别：")), 1, 0);
    g->addWidget(m_cls[0], 1, 1, 1, 2);
    g->addWidget(m_objLabels[0], 2, 0);
    g->addWidget(m_obj[0], 2, 1);
    g->addWidget(m_look[4], 2, 2);
    g->addWidget(m_objLabels[1], 2, 3);
    g->addWidget(m_obj[1], 2, 4);
    g->addWidget(m_look[5], 2, 5);
    g->addWidget(new QLabel(u("币别：")), 3, 0);
    g->addWidget(m_cy[0], 3, 1, 1, 2);
    g->addWidget(new QLabel(u("取数类型：")), 3, 3);
    g->addWidget(m_param[0], 3, 4, 1, 2);
    g->addWidget(new QLabel(u("会计年度：")), 4, 0);
    g->addWidget(m_year, 4, 1, 1, 2);
    g->addWidget(new QLabel(u("会计期间：")), 4, 3);
    g->addWidget(m_period, 4, 4, 1, 2);
    m_apply[0] = new QPushButton(u("填入公式&V"));
    m_clear[0] = new QPushButton(u("清除公式&X"));
    m_apply[0]->setObjectName(QStringLiteral("btnApply0"));
    m_clear[0]->setObjectName(QStringLiteral("btnClear0"));
    g->addWidget(m_apply[0], 5, 3);
    g->addWidget(m_clear[0], 5, 4);
    common::StylePageWindow(page, 8);
    return page;
}

QWidget* dlgReportGuide::reportPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page1"));
    auto* g = new QGridLayout(page);
    m_report = listBox("lstReport");
    m_cellName = codeBox("txtCellName");
    g->addWidget(new QLabel(u("报表名称：")), 0, 0);
    g->addWidget(m_report, 0, 1);
    g->addWidget(new QLabel(u("单元名称：")), 1, 0);
    g->addWidget(m_cellName, 1, 1);
    auto* hint = new QLabel(u("单元名称栏中填入如下格式的参数：A1(表示A1单元格)"));
    hint->setWordWrap(true);
    g->addWidget(hint, 2, 0, 1, 2);
    m_autoTransDesc = new QLabel(u(kAutoTransNote));
    m_autoTransDesc->setObjectName(QStringLiteral("lblAutoTransDesc"));
    m_autoTransDesc->setWordWrap(true);
    // Stays hidden in normal use; setAutoTransMode reveals it.
    m_autoTransDesc->hide();
    g->addWidget(m_autoTransDesc, 3, 0, 1, 2);
    m_apply[1] = new QPushButton(u("填入公式&V"));
    m_clear[1] = new QPushButton(u("清除公式&X"));
    m_apply[1]->setObjectName(QStringLiteral("btnApply1"));
    m_clear[1]->setObjectName(QStringLiteral("btnClear1"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_apply[1]);
    row->addWidget(m_clear[1]);
    g->addLayout(row, 4, 0, 1, 2);
    g->setRowStretch(5, 1);
    common::StylePageWindow(page, 8);
    return page;
}

QWidget* dlgReportGuide::functionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page2"));
    auto* g = new QGridLayout(page);
    m_function = listBox("lstFunction");
    g->addWidget(new QLabel(u("函数名称：")), 0, 0);
    g->addWidget(m_function, 0, 1);
    auto* group = new QGroupBox(u("函数参数："));
    auto* pg = new QGridLayout(group);
    const char* captions[] = {"参数一：", "参数二：", "参数三：", "参数四：", "参数五："};
    // The position in m_params is the position of the argument: applyFunction reads the boxes in
    // this order. The captions array must hold as many entries as the loop runs.
    for (int i = 0; i < 5; ++i) {
        m_params[size_t(i)] = new QLineEdit;
        m_params[size_t(i)]->setObjectName(QStringLiteral("txtParam%1").arg(i));
        pg->addWidget(new QLabel(u(captions[i])), i, 0);
        pg->addWidget(m_params[size_t(i)], i, 1);
    }
    g->addWidget(group, 1, 0, 1, 2);
    auto* hint = new QLabel(u("参数栏的数据格式如下：A1(表示A1格)A1：B2(A1,A2,B1,B2)1234.56(数值)"));
    hint->setWordWrap(true);
    g->addWidget(hint, 2, 0, 1, 2);
    m_apply[2] = new QPushButton(u("填入公式&V"));
    m_clear[2] = new QPushButton(u("清除公式&X"));
    m_apply[2]->setObjectName(QStringLiteral("btnApply2"));
    m_clear[2]->setObjectName(QStringLiteral("btnClear2"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_apply[2]);
    row->addWidget(m_clear[2]);
    g->addLayout(row, 3, 0, 1, 2);
    common::StylePageWindow(page, 8);
    return page;
}

// Mirrors the account page with the second half of the shared arrays, but takes a start and end
// date in place of the year and period lists.
QWidget* dlgReportGuide::datePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page3"));
    auto* g = new QGridLayout(page);
    m_acct[2] = codeBox("txtStartAcctD");
    m_acct[3] = codeBox("txtEndAcctD");
    m_obj[2] = codeBox("txtStartObjD");
    m_obj[3] = codeBox("txtEndObjD");
    m_look[2] = lookButton("btnLookStartAcctD");
    m_look[3] = lookButton("btnLookEndAcctD");
    m_look[6] = lookButton("btnLookStartObjD");
    m_look[7] = lookButton("btnLookEndObjD");
    m_cls[1] = listBox("lstClsD");
    m_cy[1] = listBox("lstCyD");
    m_param[1] = listBox("lstParamD");
    m_objLabels[2] = new QLabel(u("项目代码："));
    m_objLabels[3] = new QLabel(u("至"));
    for (int i = 0; i < 2; ++i) {
        m_date[size_t(i)] = new QDateEdit;
        m_date[size_t(i)]->setObjectName(i == 0 ? QStringLiteral("txtStartDate") : QStringLiteral("txtEndDate"));
        m_date[size_t(i)]->setCalendarPopup(true);
    }
    g->addWidget(new QLabel(u("科目代码：")), 0, 0);
    g->addWidget(m_acct[2], 0, 1);
    g->addWidget(m_look[2], 0, 2);
    g->addWidget(new QLabel(u("至")), 0, 3);
    g->addWidget(m_acct[3], 0, 4);
    g->addWidget(m_look[3], 0, 5);
    g->addWidget(new QLabel(u("项目类别：")), 1, 0);
    g->addWidget(m_cls[1], 1, 1, 1, 2);
    g->addWidget(m_objLabels[2], 2, 0);
    g->addWidget(m_obj[2], 2, 1);
    g->addWidget(m_look[6], 2, 2);
    g->addWidget(m_objLabels[3], 2, 3);
    g->addWidget(m_obj[3], 2, 4);
    g->addWidget(m_look[7], 2, 5);
    g->addWidget(new QLabel(u("币别：")), 3, 0);
    g->addWidget(m_cy[1], 3, 1, 1, 2);
    g->addWidget(new QLabel(u("取数类型：")), 3, 3);
    g->addWidget(m_param[1], 3, 4, 1, 2);
    g->addWidget(new QLabel(u("日期起：")), 4, 0);
    g->addWidget(m_date[0], 4, 1, 1, 2);
    g->addWidget(new QLabel(u("日期止：")), 4, 3);
    g->addWidget(m_date[1], 4, 4, 1, 2);
    m_apply[3] = new QPushButton(u("填入公式&V"));
    m_clear[3] = new QPushButton(u("清除公式&X"));
    m_apply[3]->setObjectName(QStringLiteral("btnApply3"));
    m_clear[3]->setObjectName(QStringLiteral("btnClear3"));
    g->addWidget(m_apply[3], 5, 3);
    g->addWidget(m_clear[3], 5, 4);
    common::StylePageWindow(page, 8);
    return page;
}

// Has no input fields of its own: applyMatch reads the choices made on the account page, so those
// have to be filled in first.
QWidget* dlgReportGuide::matchPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page4"));
    auto* v = new QVBoxLayout(page);
    auto* note = new QLabel(u(kMatchChrNote));
    note->setObjectName(QStringLiteral("lblMatchChrDis"));
    note->setWordWrap(true);
    v->addWidget(note);
    v->addStretch(1);
    m_apply[4] = new QPushButton(u("填入通配符取数公式&V"));
    m_clear[4] = new QPushButton(u("清除公式&X"));
    m_apply[4]->setObjectName(QStringLiteral("btnApply4"));
    m_clear[4]->setObjectName(QStringLiteral("btnClear4"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_apply[4]);
    row->addWidget(m_clear[4]);
    v->addLayout(row);
    common::StylePageWindow(page, 8);
    return page;
}

void dlgReportGuide::fillLists() {
    m_formula->clear();
    const int year = int(db::GetPrefOfDatabase(m_db, 5).toInt());
    const int period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    int y = 0;
    const int periods = db::PeriodsInYear(m_db, y);
    m_year->addItems(guide::YearEntries(year));
    // setCurrentText on a list that is not editable selects the entry with that exact text and
    // does nothing if there is none, so the constant has to be among the entries added just
    // before.
    m_year->setCurrentText(u(guide::kThisYear));
    m_period->addItems(guide::PeriodEntries(periods));
    m_period->setCurrentText(u(guide::kThisPeriod));

    auto classes = db::ItemClassEntries(m_db, false);
    QString base = db::GetPrefOfDatabase(m_db, 19).toText().trimmed();
    // A blank preference falls back to the base currency of the session, so the currency list is
    // not built from an empty code.
    if (base.isEmpty())
        base = common::CurrentSession.baseCurrency;
    auto currencies = db::CurrencyEntries(m_db, base, true, false);
    for (int page = 0; page < 2; ++page) {
        QComboBox* cls = m_cls[size_t(page)];
        // Index 0 stands for no item class. classChanged, checkAccounts and choiceOf all test for
        // an index above 0, so this entry must stay first. If the class query fails, it is the
        // sole entry.
        cls->addItem(u("(无)"), 0);
        if (classes) {
            for (const db::CodedEntry& c : *classes)
                cls->addItem(c.name, c.data);
        }
        cls->setCurrentIndex(0);
        // Called directly because setCurrentIndex sends no signal when the index is already 0; the
        // item fields thus start out greyed whatever signals were sent before.
        classChanged(page);
        QComboBox* cy = m_cy[size_t(page)];
        if (currencies) {
            for (const db::CodedEntry& c : *currencies)
                common::AddComboItem(cy, c.name, c.code, c.data);
        }
        // The last entry is the default, and choiceOf treats it as no particular currency. With an
        // empty list this sets -1, which choiceOf also accepts.
        cy->setCurrentIndex(cy->count() - 1);
    }
    const auto& types = guide::ValueTypeEntries();
    for (size_t i = 0; i < types.size(); ++i) {
        m_param[0]->addItem(types[i].caption);
        // The date page gets the leading part of the same list, so a given index means the same
        // value type on both pages. kClosingBalanceIndex must be below kDatePageTypes, or the date
        // page would start with nothing selected.
        if (int(i) < guide::kDatePageTypes)
            m_param[1]->addItem(types[i].caption);
    }
    m_param[0]->setCurrentIndex(guide::kClosingBalanceIndex);
    m_param[1]->setCurrentIndex(guide::kClosingBalanceIndex);

    // The current period's month: from its first day to today's day.
    const int month = std::clamp(period, 1, 12);
    const QDate first(year > 0 ? year : QDate::currentDate().year(), month, 1);
    m_date[0]->setDate(first);
    // The day is capped at the length of the month: on the 31st, with period 4, the end date is
    // the 30th rather than an invalid date.
    m_date[1]->setDate(QDate(first.year(), month, std::min(QDate::currentDate().day(), first.daysInMonth())));

    // Sorting by id as well keeps reports that share a name in a stable order. If the statement
    // cannot be prepared, the list just stays empty.
    auto reports = m_db.prepare(QStringLiteral("SELECT FRptID, FRptName FROM GLRpt ORDER BY FRptName, FRptID"));
    if (reports) {
        (void)reports->forEach([&] {
            const QString name = reports->isNull(1) ? u("<无法识别的名称>") : reports->getText(1);
            m_report->addItem(name, int(reports->getInt(0)));
        });
    }
    if (m_report->count() > 0)
        m_report->setCurrentIndex(0);
    for (const char* f : kFunctions)
        m_function->addItem(u(f));
    m_function->setCurrentIndex(0);
}

// The tag makes applyReport ask for the automatic transfer form of a cell reference. accept and
// reject overwrite it, so the mode lasts for one run of the dialog and must be set again before
// another.
void dlgReportGuide::setAutoTransMode() {
    setWindowTitle(u("自动转账公式设置"));
    m_tabs->setCurrentIndex(0);
    m_autoTransDesc->show();
    m_tag = QStringLiteral("AutoTrans");
}

void dlgReportGuide::insertPiece(const QString& piece) {
    // A line edit drops its selection when it loses the focus; the piece
    // goes over the selection the box had then (the caller's whole formula
    // until the user clicks into the box).
    if (!m_formula->hasFocus() && m_keptSelection.length >= 0) {
        // The start is capped at the text length in case the text has become shorter. With 3 and 2
        // kept for "A1+B1", inserting "C1" gives "A1+C1". A negative length skips the restore, and
        // a focused box uses its live selection instead.
        const int start = std::min<int>(m_keptSelection.start, int(m_formula->text().size()));
        if (m_keptSelection.length > 0)
            m_formula->setSelection(start, m_keptSelection.length);
        else
            m_formula->setCursorPosition(start);
    }
    m_formula->insert(piece);  // over the selection, the caret after it
    // A plain setFocus does not select the text as tabbing into the box would, so the caret stays
    // behind the new piece and the next one follows it instead of replacing the formula.
    m_formula->setFocus();
}

// The page argument is 0 for the account page and 1 for the date page, not the tab number. For
// page 1 the loop covers item boxes 2 and 3 and look-up buttons 6 and 7. Text already typed is
// kept when the fields are greyed.
void dlgReportGuide::classChanged(int page) {
    const bool on = m_cls[size_t(page)]->currentIndex() > 0 && m_cls[size_t(page)]->isEnabled();
    const int first = page == 0 ? 0 : 2;
    for (int i = first; i < first + 2; ++i) {
        common::EnableOrGrey(m_obj[size_t(i)], on);
        common::EnableOrGrey(m_look[size_t(4 + i)], on);
        common::EnableOrGrey(m_objLabels[size_t(i)], on);
    }
}

// One end of a range is enough: a message appears only when both boxes are blank, spaces counting
// as blank. Items are required only once a class is chosen. The apply handlers stop on false, so
// the formula is left untouched.
bool dlgReportGuide::checkAccounts(int page) {
    const int first = page == 0 ? 0 : 2;
    if (m_acct[size_t(first)]->text().trimmed().isEmpty() && m_acct[size_t(first + 1)]->text().trimmed().isEmpty()) {
        common::ShowInfo(u(guide::kNeedAccountText));
        m_acct[size_t(first)]->setFocus();
        return false;
    }
    if (m_cls[size_t(page)]->currentIndex() > 0 && m_obj[size_t(first)]->text().trimmed().isEmpty() &&
        m_obj[size_t(first + 1)]->text().trimmed().isEmpty()) {
        common::ShowInfo(u(guide::kNeedItemText));
        m_obj[size_t(first)]->setFocus();
        return false;
    }
    return true;
}

namespace {

// acct and obj point at the start box of a pair and the end box is read from the next element, so
// callers pass the address of element 0 or 2 of the member arrays.
guide::AccountChoice choiceOf(QLineEdit* const* acct, QLineEdit* const* obj, QComboBox* cls, QComboBox* cy,
                              QComboBox* param) {
    guide::AccountChoice c;
    c.startAccount = acct[0]->text();
    c.endAccount = acct[1]->text();
    // Without a class the item fields keep their defaults, even if the greyed boxes still hold
    // text from an earlier choice.
    if (cls->currentIndex() > 0) {
        c.className = cls->currentText();
        c.startItem = obj[0]->text();
        c.endItem = obj[1]->text();
    }
    // The last entry, or no selection, leaves the currency unset. With four entries, index 1 gives
    // its code and index 3 gives none.
    if (cy->currentIndex() >= 0 && cy->currentIndex() != cy->count() - 1)
        c.currency = common::ComboItemCode(cy);
    // An empty list reports index -1, which is raised to 0 so that the type index is not negative.
    c.typeIndex = std::max(0, param->currentIndex());
    return c;
}

}  // namespace

void dlgReportGuide::applyAccount() {
    if (!checkAccounts(0))
        return;
    guide::AccountChoice c = choiceOf(&m_acct[0], &m_obj[0], m_cls[0], m_cy[0], m_param[0]);
    // Year and period are filled in here and not in choiceOf, because the date page shares that
    // helper and has no such lists.
    c.yearEntry = m_year->currentText();
    c.periodEntry = m_period->currentText();
    insertPiece(guide::AccountPiece(c));
}

void dlgReportGuide::applyReport() {
    if (m_cellName->text().trimmed().isEmpty()) {
        common::ShowInfo(u(guide::kNeedCellText));
        m_cellName->setFocus();
        return;
    }
    insertPiece(guide::ReportCellPiece(m_report->currentText(), m_cellName->text(),
                                       m_tag == QLatin1String("AutoTrans")));
}

// Blank parameters stay in the list so that the others keep their positions; at least one must
// hold something other than spaces.
void dlgReportGuide::applyFunction() {
    QStringList params;
    for (QLineEdit* p : m_params)
        params << p->text();
    bool any = false;
    for (const QString& p : params)
        any = any || !p.trimmed().isEmpty();
    if (!any) {
        common::ShowInfo(u(guide::kNeedParamText));
        m_params[0]->setFocus();
        return;
    }
    insertPiece(guide::FunctionPiece(m_function->currentText(), params));
}

void dlgReportGuide::applyDate() {
    if (!checkAccounts(1))
        return;
    // Index 1 picks the lists of the date page, while its boxes start at 2 because there are two
    // for each page.
    const guide::AccountChoice c = choiceOf(&m_acct[2], &m_obj[2], m_cls[1], m_cy[1], m_param[1]);
    insertPiece(guide::DatePiece(c, m_date[0]->date(), m_date[1]->date()));
}

// Runs the same check and gathers the same choices as applyAccount, from the account page, and
// differs in the guide function that forms the text.
void dlgReportGuide::applyMatch() {
    if (!checkAccounts(0))
        return;
    guide::AccountChoice c = choiceOf(&m_acct[0], &m_obj[0], m_cls[0], m_cy[0], m_param[0]);
    c.yearEntry = m_year->currentText();
    c.periodEntry = m_period->currentText();
    insertPiece(guide::MatchPiece(c));
}

void dlgReportGuide::lookUpPressed(int box) {
    QToolButton* button = m_look[size_t(box)];
    button->setChecked(false);
    QLineEdit* edit = box < 4 ? m_acct[size_t(box)] : m_obj[size_t(box - 4)];
    // The focus moves before the text is read, and that order counts. Going from a start box to
    // its blank end box makes eventFilter copy the start code across, so the picker then begins
    // with that code.
    edit->setFocus();
    QString code = edit->text();
    bool found = false;
    if (box < 4) {
        bool detailOnly = false;
        found = db::PickAccount(m_db, code, detailOnly);
    } else {
        // Boxes 4 and 5 use the class list of the account page, 6 and 7 that of the date page. The
        // item data holds the class number, with 0 for none.
        QComboBox* cls = m_cls[box < 6 ? 0 : 1];
        bool needDetail = false;
        found = db::PickItemOfClass(m_db, cls->currentData().toInt(), code, needDetail);
    }
    // If nothing was picked, the box keeps what it held.
    if (found)
        edit->setText(code);
}

// Watches the eight code boxes. F7 works like the look-up button beside the box, through click(),
// so both routes end in lookUpPressed. The key is swallowed even when the button is disabled, so
// the box never sees it.
bool dlgReportGuide::eventFilter(QObject* watched, QEvent* event) {
    for (int box = 0; box < 8; ++box) {
        QLineEdit* edit = box < 4 ? m_acct[size_t(box)] : m_obj[size_t(box - 4)];
        if (watched != edit)
            continue;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
            if (m_look[size_t(box)]->isEnabled())
                m_look[size_t(box)]->click();
            return true;
        }
        // Leaving a start box while its end box is blank fills the end box.
        if (event->type() == QEvent::FocusOut && box % 2 == 0) {
            QLineEdit* end = box < 4 ? m_acct[size_t(box + 1)] : m_obj[size_t(box - 4 + 1)];
            if (end->text().trimmed().isEmpty())
                end->setText(edit->text());
        }
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// The formula goes through guide::FormulaForOk before the dialog closes. The text and tag are set
// ahead of done(), which sends the finished signals, so a connected handler already sees the final
// values.
void dlgReportGuide::accept() {
    m_formula->setText(guide::FormulaForOk(m_formula->text()));
    m_tag = QStringLiteral("OK");
    done(QDialog::Accepted);
}

// QDialog also routes Esc and closing the window here, so those set the tag as well. The formula
// box is left as it stands, so a caller has to look at the tag or the result code before using its
// text.
void dlgReportGuide::reject() {
    m_tag = QStringLiteral("Cancel");
    done(QDialog::Rejected);
}

}  // namespace qb::reports
