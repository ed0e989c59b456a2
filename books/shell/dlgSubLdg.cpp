/*
 * Builds the form of voucher line conditions and keeps its inputs in step with one ledger page.
 * The constructor creates the boxes and fills lists and dates from the current database.
 * setLedgerFilter and setPage just store what they are given; UpdateRowFilterControls turns it
 * into enabled, visible and reset inputs, after a choice in the word or settlement list and at
 * each show. The range handlers pull the opposite bound along, and the look-ups write a picked
 * text into a box. One shared instance is reached through the free functions at the end.
 */
#include "books/shell/dlgSubLdg.h"

#include "basedata/lookup_lists.h"
#include "books/shell/filter_rows.h"
#include "books/shell/ledger_helpers.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/pickers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"
#include "voucher/entry_cells/open_items.h"
#include "voucher/store/account_facts.h"
#include "voucher/store/voucher_lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::books {

namespace {

// Captions hold Chinese text in UTF-8, so they go through here; object names are plain ASCII and
// use fromLatin1.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// These two texts are added before the database entries, so index 0 means no particular choice.
// UpdateRowFilterControls relies on that for both lists.
constexpr char kAllGroups[] = "(全部)";
constexpr char kNoSettlement[] = "(无)";
// The voucher number box holds what a voucher number may be.
constexpr std::int64_t kMaxVoucherNumber = 32767;

// A QPointer turns null by itself when the dialog is destroyed, so a deleted dialog reads as not
// loaded and the next LoadRowFilter makes a new one.
QPointer<dlgSubLdg>& Shared() {
    static QPointer<dlgSubLdg> dialog;
    return dialog;
}

}  // namespace

// m_ledger is set before the body runs, because the period dates and the first
// UpdateRowFilterControls already read it. The form is also built when there is no current
// database.
dlgSubLdg::dlgSubLdg(const SubLedgerFilter& ledger, QWidget* parent) : FilterDialog(parent), m_ledger(ledger) {
    setObjectName(QStringLiteral("dlgSubLdg"));
    setWindowTitle(u("凭证筛选"));
    Db* db = db::CurrentDb();

    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);
    // The next free grid row. rangeRow advances it itself; rows laid out directly do so with row++
    // in their last addWidget call, so a new input must go in before that one.
    int row = 0;
    // Names the widget and hands it back as a QWidget*, which is why callers cast it to the type
    // they have just created.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto label = [&](const char* text, const char* name = nullptr) {
        auto* l = new QLabel(u(text), this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // One row of the grid: caption, first input, "至", second input.
    auto rangeRow = [&](QLabel* caption, QWidget* from, QLabel* to, QWidget* until) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(from, row, 1);
        grid->addWidget(to, row, 2);
        grid->addWidget(until, row, 3);
        ++row;
    };
    // Puts an input and its look-up button into one grid cell. The layout moves both under the
    // wrapper widget, the zero margins keep them in line with plain inputs, and the stretch of 1
    // gives spare width to the box.
    auto withButton = [&](QWidget* box, QPushButton* button) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(box, 1);
        h->addWidget(button);
        return w;
    };

    const int order = common::CurrentSession.dateOrder;
    const QString separator = common::CurrentSession.dateSeparator;
    m_startDate = static_cast<DateBox*>(named(new DateBox(this), "txtStartDate"));
    m_endDate = static_cast<DateBox*>(named(new DateBox(this), "txtEndDate"));
    for (DateBox* d : {m_startDate, m_endDate}) {
        d->setDateOrder(order, separator);
        // The date handlers compare the bounds only when both dates are valid.
        d->setMayBeEmpty(true);
    }
    rangeRow(label("日期："), m_startDate, label("至"), m_endDate);

    m_group = static_cast<QComboBox*>(named(new QComboBox(this), "lstVchGroup"));
    grid->addWidget(label("凭证字："), row, 0);
    grid->addWidget(m_group, row++, 1);

    m_startNum = static_cast<IntegerBox*>(named(new IntegerBox(this), "txtStartVchNum"));
    m_endNum = static_cast<IntegerBox*>(named(new IntegerBox(this), "txtEndVchNum"));
    // Zero has to stay in the range: UpdateRowFilterControls writes it to both boxes while no
    // voucher word is chosen.
    for (IntegerBox* b : {m_startNum, m_endNum})
        b->setRange(0, kMaxVoucherNumber);
    m_startNumLabel = label("凭证号：", "lblStartVchNum");
    m_endNumLabel = label("至", "lblEndVchNum");
    rangeRow(m_startNumLabel, m_startNum, m_endNumLabel, m_endNum);

    m_exp = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtExp"));
    m_lookExp = MakeLookButton(this, "btnLookExp", false);
    grid->addWidget(label("摘要："), row, 0);
    grid->addWidget(withButton(m_exp, m_lookExp), row++, 1, 1, 3);

    m_cy = static_cast<QComboBox*>(named(new QComboBox(this), "lstCy"));
    m_cyLabel = label("币别：", "lblCy");
    grid->addWidget(m_cyLabel, row, 0);
    grid->addWidget(m_cy, row++, 1, 1, 3);

    auto amount = [&](const char* name) { return static_cast<QLineEdit*>(named(new QLineEdit(this), name)); };
    m_startDebit = amount("txtStartDebit");
    m_endDebit = amount("txtEndDebit");
    rangeRow(label("借方金额："), m_startDebit, label("至"), m_endDebit);
    m_startCredit = amount("txtStartCredit");
    m_endCredit = amount("txtEndCredit");
    rangeRow(label("贷方金额："), m_startCredit, label("至"), m_endCredit);
    m_startBal = amount("txtStartBal");
    m_endBal = amount("txtEndBal");
    rangeRow(label("余额："), m_startBal, label("至"), m_endBal);

    m_preparer = static_cast<QComboBox*>(named(new QComboBox(this), "txtPreparer"));
    m_checker = static_cast<QComboBox*>(named(new QComboBox(this), "txtChecker"));
    // Editable, so a name can be typed without being in the list.
    for (QComboBox* c : {m_preparer, m_checker})
        c->setEditable(true);
    grid->addWidget(label("制单人："), row, 0);
    grid->addWidget(m_preparer, row, 1);
    grid->addWidget(label("审核人："), row, 2);
    grid->addWidget(m_checker, row++, 3);

    m_settleCodeLabel = label("结算方式：", "lblSettleCode");
    m_settleCode = static_cast<QComboBox*>(named(new QComboBox(this), "lstSettleCode"));
    m_settleNumLabel = label("结算号：", "lblSettleNum");
    m_settleNum = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtSettleNum"));
    grid->addWidget(m_settleCodeLabel, row, 0);
    grid->addWidget(m_settleCode, row, 1);
    grid->addWidget(m_settleNumLabel, row, 2);
    grid->addWidget(m_settleNum, row++, 3);

    m_startTrans = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtStartTransID"));
    m_endTrans = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtEndTransID"));
    m_lookStartTrans = MakeLookButton(this, "btnLookStartTransID", false);
    m_lookEndTrans = MakeLookButton(this, "btnLookEndTransID", false);
    m_startTransLabel = label("业务编号：", "lblStartTransID");
    m_endTransLabel = label("至", "lblEndTransID");
    // The wrappers go into the grid but are not kept in members; UpdateRowFilterControls shows and
    // hides the boxes and buttons inside them one by one.
    rangeRow(m_startTransLabel, withButton(m_startTrans, m_lookStartTrans), m_endTransLabel,
             withButton(m_endTrans, m_lookEndTrans));

    m_cancelFilter =
        static_cast<QCheckBox*>(named(new QCheckBox(u("  撤消过滤条件(&R)"), this), "cbxCancelFilter"));
    grid->addWidget(m_cancelFilter, row++, 0, 1, 4);

    // The page on screen; never shown.
    m_acct = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtAcct"));
    m_clsId = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtClsID"));
    m_objId = static_cast<QLineEdit*>(named(new QLineEdit(this), "txtObjID"));
    for (QLineEdit* hidden : {m_acct, m_clsId, m_objId})
        hidden->hide();

    const OkCancelRow buttons = MakeOkCancelRow(this, [this] { ok(); }, OkCancelNames::enterPressesOk());
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    main->addLayout(buttons.row);

    // activated fires for a user's choice and not for setCurrentIndex, so UpdateRowFilterControls
    // can reset the settlement list without calling itself again.
    connect(m_group, qOverload<int>(&QComboBox::activated), this, [this] { UpdateRowFilterControls(); });
    connect(m_settleCode, qOverload<int>(&QComboBox::activated), this, [this] { UpdateRowFilterControls(); });
    // The range rules run when the user leaves a box, so a number being
    // typed digit by digit never drags the other bound along.
    connect(m_startNum, &QLineEdit::editingFinished, this, [this] { startNumberChanged(); });
    connect(m_endNum, &QLineEdit::editingFinished, this, [this] { endNumberChanged(); });
    connect(m_startDate, &QLineEdit::editingFinished, this, [this] { startDateEdited(); });
    connect(m_endDate, &QLineEdit::editingFinished, this, [this] { endDateEdited(); });
    // F7 starts with the box focused; the button gives it the focus first so that both ways begin
    // alike.
    connect(m_lookExp, &QPushButton::clicked, this, [this] {
        m_exp->setFocus();
        lookUpExplanation();
    });
    connect(m_lookStartTrans, &QPushButton::clicked, this, [this] { lookUpBusinessNumber(m_startTrans); });
    connect(m_lookEndTrans, &QPushButton::clicked, this, [this] { lookUpBusinessNumber(m_endTrans); });
    // F7 reaches the boxes' own key handling first; the dialog sees it here.
    for (QLineEdit* box : {m_exp, m_startTrans, m_endTrans})
        box->installEventFilter(this);

    // Load: the back colour of the OK button, the range dates of the
    // ledger's periods, the voucher words, currencies and settlements.
    setPalette(m_ok->palette());
    // The lower date is asked for with 1 and the upper with 31: a ledger over periods 3 to 5
    // passes (3, 1) and (5, 31), both in the year read from the preferences.
    if (db) {
        const int year = db::GetPref(5).toInt();
        m_startDate->setDate(db::PeriodDate(*db, year, m_ledger.startPeriod, 1));
        m_endDate->setDate(db::PeriodDate(*db, year, m_ledger.endPeriod, 31));
        m_group->addItem(u(kAllGroups));
        // With this preference off the list holds just the first entry, so the index stays 0 and
        // the voucher number boxes stay disabled.
        if (db::GetPref(40).toBool())
            m_group->addItems(
                FirstColumnTexts(*db, QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY FOrder, rowid")));
        basedata::FillCurrencyCombo(m_cy, *db, false, false);
        m_settleCode->addItem(u(kNoSettlement));
        m_settleCode->addItems(
            FirstColumnTexts(*db, QStringLiteral("SELECT FSettCode FROM GLSettle ORDER BY rowid")));
    } else {
        // Without a database the fixed entries are still added, so index 0 exists in both lists.
        m_group->addItem(u(kAllGroups));
        m_settleCode->addItem(u(kNoSettlement));
    }
    // The lists must be filled and set before the update call, which reads the word's index and
    // searches the currency list for the ledger's currency.
    m_group->setCurrentIndex(0);
    m_settleCode->setCurrentIndex(0);
    UpdateRowFilterControls();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Stores the filter and touches no control; the currency rule takes it up at the next
// UpdateRowFilterControls.
void dlgSubLdg::setLedgerFilter(const SubLedgerFilter& ledger) {
    m_ledger = ledger;
}

// The hidden boxes serve as storage: the account decides which inputs are shown, and all three
// values go into the key of the business number look-up. The controls do not change until the next
// UpdateRowFilterControls.
void dlgSubLdg::setPage(const QString& acct, std::int32_t clsId, const QString& objId) {
    m_acct->setText(acct);
    m_clsId->setText(QString::number(clsId));
    m_objId->setText(objId);
}

// Works everything out afresh from the chosen word, the stored ledger filter and the hidden
// account box, so it can be called at any time after construction. Each run starts the number
// range again, at 1 to 1 with a word and 0 to 0 without.
void dlgSubLdg::UpdateRowFilterControls() {
    // Voucher numbers only within a voucher word.
    const bool word = m_group->currentIndex() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_startNum, m_endNum, m_startNumLabel, m_endNumLabel})
        w->setEnabled(word);
    // While the flag is up both number handlers return at once. Otherwise, if writing a box set
    // one off, it could act between the two lines, when the start is already 1 and the end still
    // 0.
    m_following = true;
    m_startNum->setValue(word ? 1 : 0);
    m_endNum->setValue(word ? 1 : 0);
    m_following = false;

    // The currency is the ledger's unless the ledger shows every currency.
    const bool anyCurrency =
        m_ledger.currencyMode == CurrencyMode::All || m_ledger.currencyMode == CurrencyMode::AllInColumns;
    if (!anyCurrency) {
        // Codes are compared without outer spaces or case, and the first match wins. When none
        // matches, the list keeps its present selection.
        for (int i = 0; i < m_cy->count(); ++i) {
            if (common::ComboItemCode(m_cy, i).trimmed().compare(m_ledger.currency.trimmed(), Qt::CaseInsensitive) ==
                0) {
                m_cy->setCurrentIndex(i);
                break;
            }
        }
    }
    // A ledger in one currency fixes the choice, so the list then only displays it.
    m_cy->setEnabled(anyCurrency);
    m_cyLabel->setEnabled(anyCurrency);

    Db* db = db::CurrentDb();
    const QString acct = m_acct->text().trimmed();
    bool business = false;
    bool bank = false;
    // With no database or no page account both flags stay false, and the business number and
    // settlement inputs are hidden and emptied.
    if (db && !acct.isEmpty()) {
        if (db::IsDetailAccount(*db, acct)) {
            // The facts can come back empty, so they are tested before trans is read. Only a
            // detail account gets this far, while the bank test below is made for any account.
            const auto facts = voucher::ReadAccountFacts(*db, acct);
            business = facts && facts->trans;
        }
        bank = voucher::IsBankAccount(*db, acct);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_startTransLabel, m_endTransLabel, m_startTrans, m_endTrans,
                                                      m_lookStartTrans, m_lookEndTrans})
        w->setVisible(business);
    // Emptied as well as hidden, so that a number entered for an earlier account does not linger
    // in a box the user cannot see.
    if (!business) {
        m_startTrans->clear();
        m_endTrans->clear();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_settleCodeLabel, m_settleCode, m_settleNumLabel, m_settleNum})
        w->setVisible(bank);
    // The same for the settlement inputs; index 0 is the entry for no settlement.
    if (!bank) {
        m_settleCode->setCurrentIndex(0);
        m_settleNum->clear();
    }
}

// The start wins when it passes the end: with 5 to 9 on screen, a start of 12 gives 12 to 12,
// while a start of 7 leaves the end at 9.
void dlgSubLdg::startNumberChanged() {
    if (m_following)
        return;
    if (m_startNum->value() > m_endNum->value()) {
        m_following = true;
        m_endNum->setValue(m_startNum->value());
        m_following = false;
    }
}

// The mirror rule, in which the end wins: with 5 to 9 on screen, an end of 3 gives 3 to 3. A blank
// end is no bound and leaves the start alone.
void dlgSubLdg::endNumberChanged() {
    if (m_following || m_endNum->isBlank())
        return;
    if (m_endNum->value() < m_startNum->value()) {
        m_following = true;
        m_startNum->setValue(m_endNum->value());
        m_following = false;
    }
}

// The date just edited wins: with an end of 5 March, a start of 10 March moves the end to 10
// March. No flag is needed, since the bounds are equal afterwards and the other handler would find
// nothing to change.
void dlgSubLdg::startDateEdited() {
    const QDate start = m_startDate->date();
    const QDate end = m_endDate->date();
    if (start.isValid() && end.isValid() && end < start)
        m_endDate->setDate(start);
}

// Here the end wins: with a start of 10 March, an end of 5 March moves the start back to 5 March.
void dlgSubLdg::endDateEdited() {
    const QDate start = m_startDate->date();
    const QDate end = m_endDate->date();
    if (start.isValid() && end.isValid() && end < start)
        m_startDate->setDate(end);
}

// Puts the picked text in place of the selection, or at the cursor when nothing is selected. With
// "May" selected in "rent for May", start is 9 and length 3, and picking "June" gives "rent for
// June".
void dlgSubLdg::lookUpExplanation() {
    // Read before the list opens. selectionStart is -1 when nothing is selected, and the selection
    // is then not restored.
    const int start = m_exp->selectionStart();
    const int length = m_exp->selectedText().size();
    const QString chosen = common::PickStandardDescription();
    // The choice replaces what was selected before the list took the focus.
    if (start >= 0)
        m_exp->setSelection(start, length);
    // QLineEdit::insert deletes the selected text even when given an empty string, so without this
    // test a blank choice would wipe the selection.
    if (!chosen.trimmed().isEmpty())
        m_exp->insert(chosen);
}

// Opens the open item list for the page's account, class and item in the chosen currency. `box` is
// the start or end box, so one method serves both buttons and F7.
void dlgSubLdg::lookUpBusinessNumber(QLineEdit* box) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    box->setFocus();
    const QString acct = m_acct->text().trimmed();
    // The list is a callable that may not be set; the look-up then ends with just the focus moved.
    const auto& openItemList = voucher::OpenItemList();
    if (!openItemList)
        return;
    voucher::OpenItemKey key;
    key.acctId = acct;
    // A blank class counts as 0, and toInt also gives 0 for text that is not a number.
    key.classId = m_clsId->text().trimmed().isEmpty() ? 0 : m_clsId->text().trimmed().toInt();
    key.objId = m_objId->text().trimmed();
    key.cyId = common::ComboItemCode(m_cy);
    key.transId = box->text().trimmed();
    // transId carries the box's text in and the choice out through the key. When the list answers
    // false the box keeps its text.
    if (openItemList(u("：") + db::AccountFullName(*db, acct, 0, QString(), false, false), key))
        box->setText(key.transId);
}

// Hides the dialog instead of closing it, so the conditions entered are still there at the next
// show. run() judges by the tag, which is set before hide() can end a modal loop.
void dlgSubLdg::ok() {
    m_tag = QStringLiteral("OK");
    hide();
    setResult(QDialog::Accepted);
}

// setPage and setLedgerFilter may have stored new values while the dialog was hidden, so the
// controls are brought up to date before the base class handles the event. The cancel box starts
// unchecked at every show.
void dlgSubLdg::showEvent(QShowEvent* event) {
    m_cancelFilter->setChecked(false);
    UpdateRowFilterControls();
    QDialog::showEvent(event);
}

// Returning true uses up the key, so F7 in these boxes does not go on to
// FilterDialog::keyPressEvent. The event may be cast to QKeyEvent only once its type is known to
// be KeyPress.
bool dlgSubLdg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == m_exp) {
            lookUpExplanation();
            return true;
        }
        if (watched == m_startTrans || watched == m_endTrans) {
            lookUpBusinessNumber(static_cast<QLineEdit*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog has no parent, so no window deletes it along with itself; it lives until
// UnloadRowFilter. Callers should not keep the reference beyond that.
dlgSubLdg& LoadRowFilter(const SubLedgerFilter& ledger) {
    if (!Shared())
        Shared() = new dlgSubLdg(ledger, nullptr);
    else
        Shared()->setLedgerFilter(ledger);
    return *Shared();
}

// Null before the first LoadRowFilter and again right after UnloadRowFilter, so callers must test
// it.
dlgSubLdg* RowFilter() {
    return Shared().data();
}

// The pointer is cleared at once although the deletion waits for the event loop. A LoadRowFilter
// in between therefore makes a new dialog instead of returning the one about to go.
void UnloadRowFilter() {
    if (Shared())
        Shared()->deleteLater();
    Shared() = nullptr;
}

}  // namespace qb::books
