/*
 * Builds the controls of the ledger filter dialogs and holds the small rules behind them. The row
 * builders place named widgets in layouts and hand back plain pointers, while the Qt parents own
 * the widgets. Checkable look-up buttons share one protocol: a click leaves the button pressed,
 * the handler acts only then and releases it, and F7 goes through the same click. Condition rows
 * are set up in steps: VoucherQueryFields gives the columns, AddConditionRows shows them, and the
 * two functions after it address them by position. On OK, FillBlankPeriods has to run before
 * PeriodsInOrder, because a blank box counts as 0.
 */
#include "books/shell/filter_rows.h"

#include "basedata/condition_rows.h"
#include "books/shell/ledger_helpers.h"
#include "common/filter_buttons.h"
#include "common/pickers.h"
#include "db/current_db.h"

#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/entry_form/integer_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <utility>

namespace qb::books {

IntegerBox* FilterNumberBox(QWidget* parent, const char* name, int width) {
    auto* b = new IntegerBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMaximumWidth(width);
    return b;
}

// A blank box and a typed 0 give the same answer, so callers can treat 0 as "not given", as
// FillBlankPeriods and ShowPeriodDates do.
int BoxValue(const IntegerBox* box) {
    return box->isBlank() ? 0 : int(box->value());
}

QPushButton* MakeLookButton(QWidget* parent, const char* name, bool checkable) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    // Without focus of its own the button leaves the cursor in the code box when clicked.
    b->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default unless told otherwise; left so, this one could
    // take the Enter meant for OK.
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

// The first pair whose box has the focus decides. Releasing the button before click() matters: the
// click toggles it, so a button left pressed would arrive released and its handler would return
// without opening the picker.
bool PressLookUpOf(const QWidget* focus, const LookUpPairs& lookups) {
    for (const auto& [box, button] : lookups) {
        if (focus != box)
            continue;
        if (button->isEnabled()) {
            // A click toggles the checkable button: it arrives pressed.
            button->setChecked(false);
            button->click();
        }
        // A disabled button still answers true: the focus was on a look-up box, there was just
        // nothing to press.
        return true;
    }
    return false;
}

QCheckBox* FilterCheck(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The layout has no parent yet. The caller must add it to another layout, which then owns it; the
// widgets belong to the parent they were made with.
QHBoxLayout* FilterRow(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets)
        l->addWidget(w);
    l->addStretch();
    return l;
}

// The dialog must not have a layout yet, since Qt refuses a second one on the same widget. `form`
// passes into the new layout's ownership.
void LayOutFormOverButtons(QDialog* dialog, QLayout* form, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    auto* main = new QVBoxLayout(dialog);
    main->addLayout(form);
    main->addLayout(row);
}

PeriodRangeRow AddPeriodRangeRow(QGridLayout* grid, int row, int span) {
    // The grid must already be set on its page: a grid without a widget gives null here, and the
    // boxes and labels would be made without a parent.
    QWidget* page = grid->parentWidget();
    PeriodRangeRow r;
    r.start = FilterNumberBox(page, "txtStartPeriod");
    r.end = FilterNumberBox(page, "txtEndPeriod");
    r.dates = new QLabel(page);
    r.dates->setObjectName(QStringLiteral("lblDateRange"));
    grid->addWidget(new QLabel(QString::fromUtf8("会计期间："), page), row, 0);
    grid->addLayout(FilterRow({r.start, new QLabel(QString::fromUtf8("至"), page), r.end, r.dates}), row, 1, 1, span);
    return r;
}

// As in AddPeriodRangeRow, the page comes from the grid, so the grid must be installed first. Both
// buttons are checkable because handlers such as PickItemIntoBox do nothing unless the button is
// pressed.
CodeRangeRow AddCodeRangeRow(QGridLayout* grid, int row, int span, const char* caption, const CodeRangeNames& names) {
    QWidget* page = grid->parentWidget();
    CodeRangeRow r;
    r.caption = new QLabel(QString::fromUtf8(caption), page);
    r.from = new QLineEdit(page);
    r.from->setObjectName(QString::fromLatin1(names.from));
    r.lookFrom = MakeLookButton(page, names.lookFrom, true);
    r.between = new QLabel(QString::fromUtf8("至"), page);
    r.to = new QLineEdit(page);
    r.to->setObjectName(QString::fromLatin1(names.to));
    r.lookTo = MakeLookButton(page, names.lookTo, true);
    grid->addWidget(r.caption, row, 0);
    grid->addLayout(FilterRow({r.from, r.lookFrom, r.between, r.to, r.lookTo}), row, 1, 1, span);
    return r;
}

// Clicking OK only runs `ok`; the dialog is not accepted here, so `ok` has to close it. The
// returned row has no parent until the caller adds it to the dialog's layout.
OkCancelRow MakeOkCancelRow(QDialog* dialog, std::function<void()> ok, const OkCancelNames& names) {
    OkCancelRow r;
    r.ok = new QPushButton(QString::fromUtf8("确定"), dialog);
    r.ok->setObjectName(QString::fromLatin1(names.ok));
    r.ok->setDefault(true);
    r.cancel = new QPushButton(QString::fromUtf8("取消"), dialog);
    r.cancel->setObjectName(QString::fromLatin1(names.cancel));
    // An auto-default button becomes the default while it has the focus. With that off, OK stays
    // the default even when Cancel is focused.
    if (!names.cancelTakesEnter)
        r.cancel->setAutoDefault(false);
    r.row = new QHBoxLayout;
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    QObject::connect(r.ok, &QPushButton::clicked, dialog, [ok = std::move(ok)] {
        // An empty function is allowed; the click then does nothing, where calling it would throw
        // std::bad_function_call.
        if (ok)
            ok();
    });
    QObject::connect(r.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return r;
}

// `db` is captured by reference and must outlive the box. The box is the connection's context, so
// the handler goes away with it. `cls` is asked again on each press, so the class may change while
// the dialog is open.
QLineEdit* ItemCodeBox(QWidget* parent, const char* name, QPushButton* look, Db& db,
                       std::function<std::int32_t()> cls) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    QObject::connect(look, &QPushButton::clicked, box, [box, look, &db, cls = std::move(cls)] {
        // The button springs back; the picker opens at the typed code.
        if (!look->isChecked())
            return;
        // This emits toggled but not clicked, so the handler does not run a second time.
        look->setChecked(false);
        box->setFocus();
        const std::int32_t c = cls();
        // A negative class means there is nothing to pick from; by now the button is released and
        // the box has the focus.
        if (c < 0)
            return;
        QString code = box->text().trimmed();
        bool needDetail = false;
        // The text is replaced only after a successful pick. Otherwise the box keeps what was
        // typed, blanks at the ends included, because only the copy was trimmed.
        if (db::PickItemOfClass(db, c, code, needDetail))
            box->setText(code);
    });
    return box;
}

// Does the work of the ItemCodeBox handler for a box and button the dialog made itself. The
// database is looked up at the press, and the button is released before that test, so it does not
// stay down when no database is open.
void PickItemIntoBox(QLineEdit* box, QPushButton* look, std::int32_t cls) {
    if (!look->isChecked())
        return;
    look->setChecked(false);
    box->setFocus();
    Db* db = db::CurrentDb();
    if (!db)
        return;
    QString code = box->text().trimmed();
    bool needDetail = false;
    if (db::PickItemOfClass(*db, cls, code, needDetail))
        box->setText(code);
}

FilterPages AddFilterPages(QDialog* dialog, QVBoxLayout* main) {
    FilterPages p;
    p.tabs = new QTabBar(dialog);
    p.tabs->setObjectName(QStringLiteral("TabStrip1"));
    p.tabs->addTab(QString::fromUtf8("过滤条件"));
    p.tabs->addTab(QString::fromUtf8("筛选条件"));
    main->addWidget(p.tabs);
    p.frames = new QStackedWidget(dialog);
    main->addWidget(p.frames);
    // The tab index is used directly as the stack index, so the dialog must add its pages in tab
    // order: 过滤条件 as page 0, 筛选条件 as page 1.
    QObject::connect(p.tabs, &QTabBar::currentChanged, p.frames, &QStackedWidget::setCurrentIndex);
    return p;
}

namespace {

// The voucher columns the condition rows offer, by their place in the list.
constexpr int kConditionRowCount = 9;
// These are zero-based indexes into the list VoucherQueryFields returns, counting "(无)" as 0;
// FPeriod is entry 2 and FSettleCode entry 13. Whoever inserts or moves a field there must change
// them too. The optional FSettleDate comes later, at 15, and shifts none of them.
constexpr int kPeriodField = 2;
constexpr int kGroupField = 3;
constexpr int kExpField = 5;
constexpr int kAccountField = 6;
constexpr int kCurrencyField = 7;
constexpr int kSettleField = 13;

}  // namespace

std::vector<conditions::QueryField> VoucherQueryFields(bool settleDate) {
    using conditions::DataType;
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    // Amounts are stored in ten-thousandths of a unit; a typed amount is
    // compared with the column in units.
    auto amount = [](const char* column) -> QString {
        // The decimal point forces real division in SQL. A stored 123400 becomes 12.34, while
        // dividing by the integer 10000 would cut it to 12 and a condition on 12.34 would not
        // match.
        return QString::fromLatin1(column) + QStringLiteral(" / 10000.0");
    };
    std::vector<conditions::QueryField> fields = {{{}, u("(无)"), DataType::None, 0},
                                                  {QStringLiteral("FDate"), u("日期"), DataType::Date, 0},
                                                  {QStringLiteral("FPeriod"), u("会计期间"), DataType::Number, 0},
                                                  {QStringLiteral("FGroup"), u("凭证字"), DataType::Text, 0},
                                                  {QStringLiteral("FNum"), u("凭证号"), DataType::Number, 0},
                                                  {QStringLiteral("FExp"), u("摘要"), DataType::Text, 0},
                                                  {QStringLiteral("FAcctID"), u("会计科目"), DataType::Account, 0},
                                                  {QStringLiteral("FCyID"), u("币别"), DataType::Currency, 0},
                                                  {amount("FFcyAmt"), u("原币金额"), DataType::Number, 0},
                                                  {QStringLiteral("FExchRate"), u("汇率"), DataType::Number, 0},
                                                  {QStringLiteral("FQty"), u("数量"), DataType::Number, 0},
                                                  {amount("FPrice"), u("单价"), DataType::Number, 0},
                                                  {QStringLiteral("FTransID"), u("业务编号"), DataType::Text, 0},
                                                  {QStringLiteral("FSettleCode"), u("结算方式"), DataType::Text, 0},
                                                  {QStringLiteral("FSettleNo"), u("结算号"), DataType::Text, 0}};
    // With the settlement date FDebit and FCredit stand at 16 and 17, without it at 15 and 16.
    // Code that needs these two cannot use a fixed index.
    if (settleDate)
        fields.push_back({QStringLiteral("FSettleDate"), u("结算日期"), DataType::Date, 0});
    fields.push_back({amount("FDebit"), u("借方金额"), DataType::Number, 0});
    fields.push_back({amount("FCredit"), u("贷方金额"), DataType::Number, 0});
    return fields;
}

// The page must come without a layout, as one is installed here. The rows belong to the page; the
// caller gets the pointer to fill in the lists and the F7 handler.
conditions::ConditionRows* AddConditionRows(QWidget* page, std::vector<conditions::QueryField> fields) {
    auto* layout = new QVBoxLayout(page);
    auto* rows = new conditions::ConditionRows(std::move(fields), kConditionRowCount, page,
                                               conditions::ConditionRows::JointCaption::Shown);
    layout->addWidget(rows);
    auto* clear = common::MakeClearAllButton(page);
    auto* clearRow = new QHBoxLayout;
    clearRow->addStretch();
    clearRow->addWidget(clear);
    layout->addLayout(clearRow);
    QObject::connect(clear, &QPushButton::clicked, rows, &conditions::ConditionRows::clearAll);
    return rows;
}

// The rows must have been built from VoucherQueryFields, as the lists are attached by position.
// With a null `db` the period list is still filled and the other three are empty.
void SetVoucherConditionLists(conditions::ConditionRows& rows, Db* db, int periods, int currentPeriod) {
    QStringList periodsList;
    for (int p = 1; p <= periods; ++p)
        periodsList << QString::number(p);
    // The chosen entry is given as an index from 0, while periods start at 1: period 5 is entry 4.
    rows.setValueList(kPeriodField, periodsList, currentPeriod - 1);
    auto texts = [db](const char* sql) { return db ? FirstColumnTexts(*db, QString::fromUtf8(sql)) : QStringList(); };
    rows.setValueList(kGroupField, texts("SELECT FGroup FROM GLVchGroup WHERE FGroup IS NOT NULL ORDER BY rowid"), 0);
    // The comparison drops the row coded '*' and also rows with a NULL code, since NULL <> '*' is
    // not true in SQL.
    rows.setValueList(kCurrencyField, texts("SELECT FCyID FROM GLCy WHERE FCyID <> '*' ORDER BY rowid"), 0);
    rows.setValueList(kSettleField, texts("SELECT FSettCode FROM GLSettle ORDER BY rowid"), 0);
}

// The handler keeps a reference to `rows` and is stored in `rows` itself. F7 on a field other than
// the two handled here does nothing.
void PickOnVoucherConditions(conditions::ConditionRows& rows) {
    rows.setF7Handler([&rows](int, int field, QLineEdit* box) {
        if (field == kExpField) {
            // The selection is read before the picker opens, so the text replaced is what was
            // selected when F7 was pressed. With nothing selected, selectionStart() is -1 and the
            // description goes in at the cursor. In "pay rent" with "rent" selected, start and
            // length are both 4, and choosing "wages" gives "pay wages".
            const int start = box->selectionStart();
            const int length = box->selectedText().size();
            const QString chosen = common::PickStandardDescription();
            if (chosen.trimmed().isEmpty())
                return;
            QString text = box->text();
            if (start >= 0)
                text.replace(start, length, chosen);
            else
                text.insert(box->cursorPosition(), chosen);
            box->setText(text);
        } else if (field == kAccountField) {
            // The account look-up acts while its button is pressed.
            auto* button = new QPushButton(&rows);
            // A throwaway button, already pressed, satisfies the look-up's test; it is deleted
            // once control is back in the event loop.
            button->setCheckable(true);
            button->setChecked(true);
            common::LookUpAccountIntoBox(box, button);
            button->deleteLater();
        }
    });
}

// Zeros are replaced before the two periods are put in order. With a = 0, b = 3 and current period
// 5, the pair becomes 5 and 3 and is then swapped to 3 and 5.
void ShowPeriodDates(QLabel* label, Db* db, int a, int b, int currentPeriod) {
    if (a == 0)
        a = currentPeriod;
    if (b == 0)
        b = currentPeriod;
    if (a > b)
        std::swap(a, b);
    if (db && a > 0 && b > 0 && !db::IsNaturalYearMonthly(*db)) {
        db::AccountSetCalendar calendar(*db);
        label->setText(QStringLiteral("(") + common::PeriodDateRangeCaption(calendar, 0, a, b) + QStringLiteral(")"));
        label->setVisible(true);
    } else {
        // The text is cleared as well as hidden, so an earlier range does not linger in the label.
        label->clear();
        label->setVisible(false);
    }
}

// Entries with other data are skipped, so an index into the result need not match the row in the
// combo box.
std::vector<BookCurrency> ListedCurrencies(const QComboBox* list) {
    std::vector<BookCurrency> out;
    for (int i = 0; i < list->count(); ++i) {
        const int d = common::GetComboItemData(list, i);
        if (d == 0 || d == 1)
            out.push_back({common::ComboItemCode(list, i), common::ComboItemName(list, i)});
    }
    return out;
}

void FillBlankPeriods(std::initializer_list<IntegerBox*> boxes, int currentPeriod) {
    for (IntegerBox* b : boxes)
        if (BoxValue(b) <= 0)
            b->setText(QString::number(currentPeriod));
}

// Equal periods pass. A blank end counts as 0, so 3 to blank would fail with the message unless
// FillBlankPeriods ran first.
bool PeriodsInOrder(const IntegerBox* start, const IntegerBox* end) {
    if (BoxValue(end) >= BoxValue(start))
        return true;
    common::ShowInfo(QString::fromUtf8("请重新设置会计期间上下限！"));
    return false;
}

}  // namespace qb::books
