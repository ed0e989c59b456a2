/*
 * Runs the filter of an item balance query: a period range, an item level, one account, a class,
 * an item range and a currency. Typing an account reloads the class and currency lists through
 * accountChanged(), while clearing it brings the full lists back through fillAll(). The period
 * boxes correct each other when the user leaves them, and the box for unposted vouchers narrows
 * both to the current period. ok() checks the periods and the level before it calls accepted().
 * settings() then reads the controls and has to cope with empty lists.
 */
#include "books/items/dlgObjBalFLT.h"

#include "books/shell/filter_rows.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Reads the id from column 0 and the name from column 1. The id becomes the item data that
// settings() and the item boxes read back. With no rows the list stays empty and has no current
// entry.
void FillItemClassList(QComboBox* list, Query& classes) {
    list->clear();
    (void)classes.forEach([&] {
        const std::int32_t id = std::int32_t(classes.getInt(0));
        if (id != 0)
            list->addItem(classes.getText(1), id);
    });
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

// Reads the code from column 0 and the name from column 1. Example with base RMB and rows USD,
// RMB, "*": USD is added with 1, RMB is added with 0 and moved to the head, "*" only sets
// composite. The list ends as RMB 0, USD 1, composite 2, all currencies 3.
void FillItemBalanceCurrencyList(QComboBox* list, Query& currencies, bool composite) {
    list->clear();
    const QString base = common::CurrentSession.baseCurrency;
    // Counts real currencies apart from list entries: one currency plus the composite entry makes
    // two entries, yet must not bring up the entry for all currencies.
    int listed = 0;
    (void)currencies.forEach([&] {
        const QString code = currencies.getText(0);
        if (code == QLatin1String("*")) {
            composite = true;
            return;
        }
        ++listed;
        const bool isBase = code.compare(base, Qt::CaseInsensitive) == 0;
        common::AddComboItem(list, currencies.getText(1), code, isBase ? 0 : 1);
        // When the base currency is the only entry so far it already stands at the head, so only a
        // later row is moved.
        if (isBase && list->count() > 1) {
            // The base currency heads the list.
            const int last = list->count() - 1;
            const QString text = list->itemText(last);
            const QVariant data = list->itemData(last, common::kItemDataRole);
            list->removeItem(last);
            list->insertItem(0, text, data);
        }
    });
    if (composite)
        common::AddComboItem(list, u("(综合本位币)"), QString(), 2);
    if (listed > 1)
        common::AddComboItem(list, u("(所有币别)"), QString(), 3);
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

dlgObjBalFLT::dlgObjBalFLT(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgObjBalFLT"));
    setWindowTitle(u("核算项目余额表"));
    auto* grid = new QGridLayout;
    int row = 0;

    int year = 0;
    m_periods = qMax(1, db::PeriodsInYear(db, year));
    // A current period outside the year is pulled to the nearest valid one, so the boxes start
    // within their range.
    const int current = qBound(1, m_prefs.currPeriod, m_periods);
    for (int i = 0; i < 2; ++i) {
        txtPeriod[i] = FilterNumberBox(this, i == 0 ? "txtPeriod0" : "txtPeriod1");
        txtPeriod[i]->setRange(1, m_periods);
        txtPeriod[i]->setValue(current);
        txtPeriod[i]->setEnabled(m_prefs.enabled);
    }
    // A set begun after period 1 of this year holds nothing of its own
    // before its start period.
    if (const int s = midYearStart())
        txtPeriod[1]->setMinimum(s - 1);
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(widgetRow({txtPeriod[0], new QLabel(u("至："), this), txtPeriod[1]}), row++, 1);

    txtObjLevel = FilterNumberBox(this, "txtObjLevel");
    txtObjLevel->setRange(1, 20);
    txtObjLevel->setText(QStringLiteral("1"));
    grid->addWidget(new QLabel(u("项目级次："), this), row, 0);
    grid->addWidget(txtObjLevel, row++, 1);

    QPushButton* lookAcct = lookButton("btnLookAcct");
    txtAcct = BookFilterDialog::accountBox("txtAcct", lookAcct);
    grid->addWidget(new QLabel(u("会计科目："), this), row, 0);
    grid->addLayout(widgetRow({txtAcct, lookAcct}), row++, 1);

    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    grid->addWidget(new QLabel(u("项目类别："), this), row, 0);
    grid->addWidget(lstCls, row++, 1);

    QPushButton* lookStart = lookButton("btnLookStartObj");
    QPushButton* lookEnd = lookButton("btnLookEndObj");
    // Gives -1 when no class is selected, which happens whenever accountChanged() leaves the list
    // empty. settings() reports the same state as 0.
    const auto cls = [this] { return lstCls->currentIndex() < 0 ? -1 : std::int32_t(lstCls->currentData().toInt()); };
    txtStartObj = itemBox("txtStartObj", lookStart, cls);
    txtEndObj = itemBox("txtEndObj", lookEnd, cls);
    grid->addWidget(new QLabel(u("项目代码："), this), row, 0);
    grid->addLayout(widgetRow({txtStartObj, lookStart, new QLabel(u("至："), this), txtEndObj, lookEnd}), row++, 1);

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);

    chkNp = FilterCheck(this, "chkNp", "包含未过账凭证");
    chkNdz = FilterCheck(this, "chkNdz", "余额为零不显示");
    chkDz = FilterCheck(this, "chkDz", "发生额为零不显示");
    for (QCheckBox* c : {chkNp, chkNdz, chkDz})
        grid->addWidget(c, row++, 0, 1, 2);

    OkCancelNames names;
    names.ok = "cmdYes";
    names.cancel = "cmdNo";
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(MakeOkCancelRow(this, [this] { ok(); }, names).row);

    // editingFinished waits until the box is left or Enter is pressed. Acting on each digit would
    // do harm: typing 12 as last period with 3 as first would pass through 1 and pull the first
    // period down to 1.
    connect(txtPeriod[0], &QLineEdit::editingFinished, this, [this] { firstChanged(); });
    connect(txtPeriod[1], &QLineEdit::editingFinished, this, [this] { lastChanged(); });
    connect(chkNp, &QCheckBox::toggled, this, [this](bool on) { unpostedToggled(on); });
    // textChanged also fires for text set by code, so the lists follow the account however it gets
    // into the box.
    connect(txtAcct, &QLineEdit::textChanged, this, [this] { accountChanged(); });
    // The account box has not changed since the connection, so the lists need this first fill.
    fillAll();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Loads the lists without an account condition. The composite entry is asked for outright, so it
// appears even when GLCy returns no "*" row. If a query cannot be prepared, its list keeps what it
// held.
void dlgObjBalFLT::fillAll() {
    if (auto q = m_db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls ORDER BY FClsID")))
        FillItemClassList(lstCls, *q);
    if (auto q = m_db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy ORDER BY rowid")))
        FillItemBalanceCurrencyList(lstCy, *q, true);
}

// Runs at each change of the account text, so a half-typed code that matches no account empties
// both lists until the code is complete. Otherwise the account's row decides which classes and
// currencies are offered.
void dlgObjBalFLT::accountChanged() {
    const QString code = txtAcct->text().trimmed();
    if (code.isEmpty()) {
        fillAll();
        return;
    }
    auto acct = m_db.prepare(QStringLiteral("SELECT FClsID, FMutiCls, FCustomer, FDepartment, FEmployee, FForCy "
                                            "FROM GLAcct WHERE FAcctID = ?"));
    if (!acct || !acct->bind(1, code).next().valueOr(false)) {
        // No account has that code (yet): nothing to choose from.
        lstCls->clear();
        lstCy->clear();
        return;
    }
    // Collects the account's own class if it is above 0, then, when FMutiCls is set, classes 1 to
    // 3 by their flags. Class c has its flag in column 1 + c, so the column order of the SELECT
    // matters. FClsID 0 with FCustomer and FEmployee set gives classes 1 and 3, and the condition
    // FClsID IN (?,?).
    Params classes;
    if (!acct->isNull(0) && acct->getInt(0) > 0)
        classes.emplace_back(acct->getInt(0));
    if (acct->getBool(1)) {
        for (int c = 1; c <= 3; ++c)
            if (acct->getBool(1 + c))
                classes.emplace_back(c);
    }
    QStringList marks;
    for (std::size_t i = 0; i < classes.size(); ++i)
        marks << QStringLiteral("?");
    // An account without item classes gets a condition that is false for every row, so the class
    // list ends up empty instead of showing all classes.
    const QString clsWhere =
        classes.empty() ? QStringLiteral("1 > 1") : QStringLiteral("FClsID IN (%1)").arg(marks.join(QLatin1Char(',')));
    if (auto q = m_db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls WHERE %1 ORDER BY FClsID").arg(clsWhere))) {
        q->bindAll(classes);
        FillItemClassList(lstCls, *q);
    }

    // Three cases. Blank or null allows the base currency alone, without a composite entry. "*"
    // sets no condition and lists all currencies. Another code allows that currency and the "*"
    // row: a foreign USD gives USD and the composite entry, but no entry for all currencies, since
    // only one was counted.
    const QString forCy = acct->isNull(5) ? QString() : acct->getText(5).trimmed();
    QString cyWhere;
    Params cyParams;
    if (forCy.isEmpty()) {
        cyWhere = QStringLiteral("WHERE FCyID = ? COLLATE NOCASE ");
        cyParams.push_back(common::CurrentSession.baseCurrency);
    } else if (forCy != QLatin1String("*")) {
        cyWhere = QStringLiteral("WHERE FCyID = ? COLLATE NOCASE OR FCyID = '*' ");
        cyParams.push_back(forCy);
    }
    // Each condition ends in its own space, so the statement is well formed with or without one.
    if (auto q = m_db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy %1ORDER BY rowid").arg(cyWhere))) {
        q->bindAll(cyParams);
        FillItemBalanceCurrencyList(lstCy, *q, !forCy.isEmpty());
    }
}

// Setting the text by code emits no editingFinished, so the order rule is called here by hand. i
// must be 0 or 1.
void dlgObjBalFLT::setPeriod(int i, int period) {
    txtPeriod[i]->setText(QString::number(period));
    i == 0 ? firstChanged() : lastChanged();
}

// Pushes the last period up to the first: 7 entered before a last period of 5 gives 7 to 7.
void dlgObjBalFLT::firstChanged() {
    const int first = boxValue(txtPeriod[0]);
    if (first > boxValue(txtPeriod[1]))
        txtPeriod[1]->setText(QString::number(first));
}

void dlgObjBalFLT::lastChanged() {
    const int last = boxValue(txtPeriod[1]);
    // A last period of 0 is left alone, otherwise it would drag the first period down to 0. With 3
    // entered after a first period of 7, the range becomes 3 to 3.
    if (last > 0 && last < boxValue(txtPeriod[0]))
        txtPeriod[0]->setText(QString::number(last));
}

// Ticking leaves the current period as the only value both boxes accept. Unticking widens the
// ranges again but does not bring back the periods that stood there before.
void dlgObjBalFLT::unpostedToggled(bool on) {
    // Unposted vouchers belong to the current period only.
    const int current = qBound(1, m_prefs.currPeriod, m_periods);
    for (IntegerBox* b : txtPeriod) {
        if (on) {
            b->setRange(current, current);
            b->setValue(current);
        } else {
            b->setRange(1, m_periods);
        }
    }
    // setRange() above has reset the lower limit to 1, so the limit of a set begun in mid-year is
    // put back. A start in period 4 gives the last box a minimum of 3.
    if (const int s = midYearStart(); !on && s > 0)
        txtPeriod[1]->setMinimum(s - 1);
}

void dlgObjBalFLT::ok() {
    // Blanks are filled before the order check because filling can upset the order: a first period
    // of 7 with a blank last one and current period 5 becomes 7 to 5.
    FillBlankPeriods({txtPeriod[0], txtPeriod[1]}, m_prefs.currPeriod);
    if (boxValue(txtPeriod[1]) < boxValue(txtPeriod[0]))
        txtPeriod[0]->setFocus();
    if (!PeriodsInOrder(txtPeriod[0], txtPeriod[1]))
        return;
    if (txtObjLevel->isBlank()) {
        txtObjLevel->setFocus();
        common::ShowInfo(u("项目级次不能为空"));
        return;
    }
    accepted();
}

ItemBalanceSettings dlgObjBalFLT::settings() const {
    ItemBalanceSettings s;
    s.firstPeriod = boxValue(txtPeriod[0]);
    s.lastPeriod = boxValue(txtPeriod[1]);
    s.itemLevel = qMax(1, boxValue(txtObjLevel));
    s.account = txtAcct->text().trimmed();
    s.startItem = txtStartObj->text().trimmed();
    s.endItem = txtEndObj->text().trimmed();
    // The list can be empty after an account without classes or an unknown code, hence the test of
    // the index here and for the currency below.
    s.cls = lstCls->currentIndex() >= 0 ? std::int32_t(lstCls->currentData().toInt()) : 0;
    if (lstCy->currentIndex() >= 0) {
        s.mode = BookCyMode(qBound(0, int(common::GetComboItemData(lstCy)), 3));
        s.cyCode = common::ComboItemCode(lstCy);
        s.cyName = common::ComboItemName(lstCy);
    }
    s.includeUnposted = chkNp->isChecked();
    s.hideZeroBalance = chkNdz->isChecked();
    s.hideZeroMovement = chkDz->isChecked();
    return s;
}

}  // namespace qb::books
