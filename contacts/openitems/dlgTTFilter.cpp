/*
 * Gathers the conditions of a statement and hands them out as a StatementFilter read from the
 * widgets at the moment of asking. An account edit presets the class and currency lists from the
 * account's GLAcct row, and the class in turn decides whether the item range can be used. Leaving
 * the date box may replace the open database by that of another year, after which both lists are
 * filled again. Methods therefore ask CurrentDb() anew instead of keeping a pointer, and the
 * destructor returns to the year remembered at the first switch.
 */
#include "contacts/openitems/dlgTTFilter.h"

#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/widget_helpers.h"
#include "contacts/contact_windows.h"
#include "contacts/openitems/contact_filters.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Auto-default is switched off because Enter in a box could otherwise press a lookup button rather
// than OK.
QPushButton* lookupButton(QWidget* parent, const QString& name) {
    auto* b = new QPushButton(QStringLiteral("…"), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    b->setFocusPolicy(Qt::NoFocus);  // Tab runs over the boxes; F7 looks up
    return b;
}

}  // namespace

dlgTTFilter::dlgTTFilter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgTTFilter"));
    setWindowTitle(u("往来对账单"));
    auto* grid = new QGridLayout;
    // The row counter moves on with the last widget placed in a row. label() uses its current
    // value, so it must be called before that widget is added.
    int row = 0;
    auto label = [&](const char* text, QWidget* buddy) {
        auto* l = new QLabel(u(text), this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        return l;
    };
    txtDate = new QDateEdit(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setCalendarPopup(true);
    label("截止日期：", txtDate);
    grid->addWidget(txtDate, row++, 1);
    txtAcctID = new QLineEdit(this);
    txtAcctID->setObjectName(QStringLiteral("txtAcctID"));
    btnLookAcct = lookupButton(this, QStringLiteral("btnLookAcct"));
    btnLookAcct->setCheckable(true);
    label("会计科目：", txtAcctID);
    grid->addWidget(txtAcctID, row, 1);
    grid->addWidget(btnLookAcct, row++, 2);
    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    label("项目类别：", lstCls);
    grid->addWidget(lstCls, row++, 1);
    for (int i = 0; i < 2; ++i) {
        txtObjID[i] = new QLineEdit(this);
        txtObjID[i]->setObjectName(QStringLiteral("txtObjID%1").arg(i));
        btnLookObjID[i] = lookupButton(this, QStringLiteral("btnLookObjID%1").arg(i));
        QLabel* l = label(i == 0 ? "项目代码：" : "至：", txtObjID[i]);
        (i == 0 ? lblObjID : lblObjTo) = l;
        grid->addWidget(txtObjID[i], row, 1);
        grid->addWidget(btnLookObjID[i], row++, 2);
        txtObjID[i]->installEventFilter(this);
    }
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    label("币种：", lstCy);
    grid->addWidget(lstCy, row++, 1);
    auto* sorts = new QHBoxLayout;
    optSort[0] = new QRadioButton(u("按业务编号排序"), this);
    optSort[1] = new QRadioButton(u("按日期排序"), this);
    for (int i = 0; i < 2; ++i) {
        optSort[i]->setObjectName(QStringLiteral("optSort%1").arg(i));
        sorts->addWidget(optSort[i]);
    }
    optSort[0]->setChecked(true);
    auto* sortLabel = new QLabel(u("排序方式："), this);
    grid->addWidget(sortLabel, row, 0);
    grid->addLayout(sorts, row++, 1, 1, 2);
    chkPrintSubTotal = new QCheckBox(u("需要小计"), this);
    chkPrintSubTotal->setObjectName(QStringLiteral("chkPrintSubTotal"));
    chkPrintSubTotal->setChecked(true);
    optPosted = new QCheckBox(u("包含未过账资料"), this);
    optPosted->setObjectName(QStringLiteral("optPosted"));
    optDue = new QCheckBox(u("包括已核销往来业务"), this);
    optDue->setObjectName(QStringLiteral("optDue"));
    grid->addWidget(chkPrintSubTotal, row++, 1, 1, 2);
    grid->addWidget(optPosted, row++, 1, 1, 2);
    grid->addWidget(optDue, row++, 1, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    const OkCancelRow buttons = AddOkCancelRow(*this, *layout);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    connect(btnOK, &QPushButton::clicked, this, &dlgTTFilter::ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtAcctID, &QLineEdit::textEdited, this, [this] { accountChanged(); });
    connect(lstCls, qOverload<int>(&QComboBox::activated), this, [this] { classChosen(); });
    // clicked comes from the user and not from setChecked(), so the preset above does not run
    // sortChosen(); the subtotal box is ticked by hand to match.
    for (int i = 0; i < 2; ++i) {
        connect(optSort[i], &QRadioButton::clicked, this, [this] { sortChosen(); });
        connect(btnLookObjID[i], &QPushButton::clicked, this, [this, i] { lookUpItem(i); });
    }
    connect(btnLookAcct, &QPushButton::clicked, this, [this] {
        common::LookUpAccountIntoBox(txtAcctID, btnLookAcct);
        accountChanged();
    });
    txtDate->installEventFilter(this);
    txtAcctID->installEventFilter(this);

    // Load: the date of the current period's end, all currencies, all items.
    common::PrepareForm(this, 1842);
    common::ApplyDateFormat(txtDate);
    if (Db* db = db::CurrentDb()) {
        const db::CalendarSettings s = db::ReadCalendarSettings(*db);
        txtDate->setDate(db::PeriodDate(*db, s.currentYear, s.currentPeriod, 2));
    }
    optDue->setChecked(true);
    optPosted->setChecked(true);
    fillLists();
}

dlgTTFilter::~dlgTTFilter() {
    // Unloading gives back the year that was open before the first switch,
    // however often the date left its box since.
    Db* db = db::CurrentDb();
    // A zero m_originalYear means that no switch took place. The open year is compared as well, so
    // that nothing is reopened when the set is already the right one.
    if (m_originalYear != 0 && db && int(db::GetPrefOfDatabase(*db, 5).toInt()) != m_originalYear)
        if (!OpenAccountSetOfYear(m_originalYear))
            common::ShowInfo(u("请检查当前账套是否是当前年度账套。"));
}

// Runs at construction and again after a year switch, because currencies and classes come from the
// open set. It puts both lists back to their presets, while the date and the account text stay.
void dlgTTFilter::fillLists() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    basedata::FillCurrencyCombo(lstCy, *db, false, true);
    if (lstCy->count() > 0)
        lstCy->setCurrentIndex(lstCy->count() - 1);
    lstCls->clear();
    // The first two entries carry 0 and -1 in place of a class number, and the query below leaves
    // out class 0 so that it can't clash with the first. Their positions matter too:
    // accountChanged() selects them by index 0 and 1.
    lstCls->addItem(u("(全部)"), 0);
    lstCls->addItem(u("(无)"), -1);
    if (auto q = db->prepare(QStringLiteral("SELECT FClsName, FClsID FROM GLCls WHERE FClsID <> 0 ORDER BY rowid")))
        (void)q->forEach([&] { lstCls->addItem(q->getText(0).trimmed(), int(q->getInt(1))); });
    lstCls->setCurrentIndex(0);
    // Setting the index by program does not emit activated, so the item boxes must be brought into
    // line by an explicit call.
    classChosen();
}

StatementFilter dlgTTFilter::filter() const {
    StatementFilter f;
    f.closeDate = common::ReadDateEditValue(txtDate);
    f.acctPrefix = txtAcctID->text().trimmed();
    f.itemClass = lstCls->currentIndex() < 0 ? 0 : lstCls->currentData().toInt();
    // The range is passed on for a real class only. Codes left in the disabled boxes from an
    // earlier class are thereby ignored: with class 3 "001" and "005" go out, with 0 or -1 both
    // ends stay empty.
    if (f.itemClass != 0 && f.itemClass != -1) {
        f.objFrom = txtObjID[0]->text().trimmed();
        f.objTo = txtObjID[1]->text().trimmed();
    }
    // An empty currency code stands for the all-currencies entry.
    f.currency = common::GetComboItemData(lstCy) == db::kAllCurrenciesEntry ? QString() : common::ComboItemCode(lstCy);
    f.byBusiness = optSort[0]->isChecked();
    f.includeUnposted = optPosted->isChecked();
    f.includeDue = optDue->isChecked();
    f.subtotals = chkPrintSubTotal->isChecked();
    return f;
}

// Presets the class and the currency from the account row. A code without a row leaves both lists
// enabled with their present selection, which is the usual state while a code is being typed.
void dlgTTFilter::accountChanged() {
    Db* db = db::CurrentDb();
    const QString code = txtAcctID->text().trimmed();
    if (code != txtAcctID->text())
        txtAcctID->setText(code);
    // The previous account may have locked either list, so both are released before the new code
    // is looked at, even if it turns out to be unknown.
    lstCls->setEnabled(true);
    lstCy->setEnabled(true);
    if (!db)
        return;
    auto q = db->prepare(QStringLiteral("SELECT COALESCE(FMutiCls, 0), FClsID, FForCy FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return;
    q->bind(1, code);
    if (!q->next().valueOr(false))
        return;
    const bool multi = q->getInt(0) != 0;
    const bool noClass = q->isNull(1) || q->getText(1).trimmed().isEmpty();
    const std::int32_t cls = std::int32_t(q->getInt(1));
    const QString forCy = q->isNull(2) ? common::CurrentSession.baseCurrency : q->getText(2).trimmed();
    // The columns have been copied into locals by now; they can't be read from the statement once
    // it is reset.
    q->reset();
    const bool detail = db::IsDetailAccount(*db, code);
    // A parent account is taken with its sub-accounts, whose items are
    // their own: its statement starts with all items, whatever it keeps.
    if (multi || (noClass && !detail)) {
        // Three outcomes: index 0 takes all items; index 1 is for a detail account that keeps no
        // items and locks the list; otherwise the account's own class is selected. A detail
        // account with FMutiCls 0 and FClsID 3 thus gets the entry whose data is 3, and the list
        // stays open.
        lstCls->setCurrentIndex(0);
    } else if (noClass) {
        lstCls->setCurrentIndex(1);
        lstCls->setEnabled(false);
    } else {
        common::SelectByItemData(lstCls, cls);
    }
    // None of the selections above emits activated, so the item boxes are updated here.
    classChosen();
    if (forCy == QLatin1String("*")) {
        // "*" goes to the last entry, the same one that fillLists() presets, and leaves the choice
        // open.
        lstCy->setCurrentIndex(lstCy->count() - 1);
        lstCy->setEnabled(true);
    } else {
        common::SelectComboByCode(lstCy, forCy);
        // The currency binds a detail account; for a parent account it is just a preset that the
        // user may change.
        lstCy->setEnabled(!detail);
    }
}

// 0 and -1 are not classes, so there is no item list to take a range from, and the boxes, buttons
// and labels go grey together.
void dlgTTFilter::classChosen() {
    const int id = lstCls->currentIndex() < 0 ? 0 : lstCls->currentData().toInt();
    const bool real = id != 0 && id != -1;
    for (int i = 0; i < 2; ++i) {
        txtObjID[i]->setEnabled(real);
        btnLookObjID[i]->setEnabled(real);
    }
    common::EnableOrGrey(lblObjID, real);
    common::EnableOrGrey(lblObjTo, real);
}

// Subtotals belong to the order by business number. In date order the box is unticked and
// disabled, so filter() reports no subtotals; a click on the business order ticks it again,
// whatever the user had set before.
void dlgTTFilter::sortChosen() {
    const bool byBusiness = optSort[0]->isChecked();
    chkPrintSubTotal->setEnabled(byBusiness);
    chkPrintSubTotal->setChecked(byBusiness);
}

// The enabled test stands in for a class test: classChosen() enables these boxes only while a real
// class is selected, so the picker never receives 0 or -1.
void dlgTTFilter::lookUpItem(int index) {
    Db* db = db::CurrentDb();
    if (!db || !txtObjID[index]->isEnabled())
        return;
    txtObjID[index]->setFocus();
    QString code = txtObjID[index]->text().trimmed();
    bool detail = false;
    if (db::PickItemOfClass(*db, lstCls->currentData().toInt(), code, detail))
        txtObjID[index]->setText(code);
}

// Called each time the date box loses the focus; it does nothing while the date lies in the open
// year. A later year is refused, an earlier one is opened, and after a refusal or a failed switch
// the focus goes back to the date.
void dlgTTFilter::dateLeft() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const QDate date = common::ReadDateEditValue(txtDate);
    const int open = int(db::GetPrefOfDatabase(*db, 5).toInt());
    const int selected = SelectedYearOfDate(*db, date);
    if (selected == open)
        return;
    if (selected > open) {
        common::ShowInfo(u(kLaterYearText));
        txtDate->setFocus();
        return;
    }
    if (!OpenAccountSetOfYear(selected, documentWindowsOpen)) {
        txtDate->setFocus();
        return;
    }
    // Only the first switch is recorded. Going from 2023 to 2022 and then to 2021 keeps 2023,
    // which is the year the destructor has to restore.
    if (m_originalYear == 0)
        m_originalYear = open;
    // The local db pointer was taken before the switch and must not be used from here on;
    // fillLists() fetches the current one itself.
    fillLists();
    btnOK->setFocus();
}

void dlgTTFilter::ok() {
    Db* db = db::CurrentDb();
    const QString refusal = db ? CheckStatementAccount(*db, txtAcctID->text()) : QString();
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        txtAcctID->setFocus();
        return;
    }
    m_tag = QStringLiteral("OK");
    hide();
    setResult(QDialog::Accepted);
}

void dlgTTFilter::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog stays loaded and can be shown again for the same window, so the date gets the
    // focus on the first showing only.
    if (m_firstPaint) {
        m_firstPaint = false;
        txtDate->setFocus();
    }
}

bool dlgTTFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == txtDate) {
        // Tab leaves the date for the next box instead of its next section.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && watched == txtDate) {
        // The event is not consumed: it falls through to the base class, so the date box still
        // handles its own loss of focus.
        dateLeft();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == txtAcctID) {
            btnLookAcct->setChecked(true);
            common::LookUpAccountIntoBox(txtAcctID, btnLookAcct);
            accountChanged();
            return true;
        }
        for (int i = 0; i < 2; ++i)
            if (watched == txtObjID[i]) {
                lookUpItem(i);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::contacts
