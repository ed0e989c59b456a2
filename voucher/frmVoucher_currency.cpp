// The currency, rate and foreign-amount cells of the entry grid and the
// conversions between foreign and base amounts while the user types.

#include "voucher/frmVoucher.h"

#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"
#include "voucher/entry_currency.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace qb::voucher {

namespace {

// Keys handed to GetPref: the first is compared with period numbers, the second yields the account
// that ends the scan in ChooseCurrencyLayout, and the third switches ForeignFromAmount on.
constexpr int kPrefCurrPeriod = 6;
constexpr int kPrefExchAc = 31;
constexpr int kPrefConverseCal = 66;

// Sets a flag for a scope and clears it on every way out.
class FlagScope {
public:
    // The flag ends up false, not back at its earlier value, so two scopes over the same flag must
    // not nest: the inner one would clear it while the outer one still runs.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    // A copy would clear the flag when it died, while the original scope was still open.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

QString baseCurrency() { return common::CurrentSession.baseCurrency; }

Money cellValue(const AmountBox* box) { return box->value(); }

// The foreign currency of an entry for a conversion: nullopt for the base
// currency (blank counts as it), and with a beep for a code GLCy lacks.
std::optional<CurrencyRow> foreignCurrencyOf(Db& db, const VoucherEntry& entry) {
    if (!IsForeignCurrency(entry.FCyID, baseCurrency()))
        return std::nullopt;
    // An unknown code ends in nullopt just as the base currency does, so callers stop the same way
    // for both; the beep is the only difference.
    auto currency = SeekCurrency(db, entry.FCyID);
    if (!currency)
        common::Ui().beep();
    return currency;
}

// Lets Left and Right leave a cell whose text is all selected, as it often is after a focus move
// here: "USD" selected from 0 with length 3 counts, an empty cell does not.
bool wholeTextSelected(const QLineEdit* e) {
    return !e->text().isEmpty() && e->selectionStart() == 0 && e->selectedText().size() == e->text().size();
}

}  // namespace

// The three cell vectors are written by index, not appended to, so they must already reach past r
// when this runs.
QWidget* frmVoucher::buildCurrencyCells(int r) {
    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(1);
    auto cell = [&](QLineEdit* w, const char* name, const char* tag) {
        w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(r));
        w->setProperty("tag", QString::fromLatin1(tag));
        w->setProperty("row", r);
        w->installEventFilter(this);
    };
    txtCyID[r] = new QLineEdit(box);
    cell(txtCyID[r], "txtCyID", "CyID");
    txtExchRate[r] = new QLineEdit(box);
    cell(txtExchRate[r], "txtExchRate", "ExchRate");
    txtFcyAmt[r] = new AmountBox(box);
    cell(txtFcyAmt[r], "txtFcyAmt", "FcyAmt");
    g->addWidget(txtCyID[r], 0, 0);
    g->addWidget(txtExchRate[r], 0, 1);
    // Two lines per row: currency and rate share the upper one at 1 to 2, and the foreign amount
    // spans both columns below.
    g->addWidget(txtFcyAmt[r], 1, 0, 1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 2);
    // The handlers are bound to the grid row, not to an entry; which entry the row shows changes
    // with scrolling, so they work on CurEntry.
    connect(txtCyID[r], &QLineEdit::textChanged, this, [this, r] { onCurrencyChanged(r); });
    connect(txtExchRate[r], &QLineEdit::textChanged, this, [this, r] { onRateChanged(r); });
    connect(txtFcyAmt[r], &AmountBox::valueChanged, this, [this, r] { onForeignAmountChanged(r); });
    connect(txtFcyAmt[r], &EntryLineEdit::keyDown, this,
            [this, r](int& k, Qt::KeyboardModifiers m) { onForeignAmountKeyDown(r, k, m); });
    // A row built while the currency layout is already on must come up with its cells showing,
    // since the toggle will not run for it.
    box->setVisible(CurrencyLayout);
    return box;
}

// ---------------------------------------------------------------------------
// Layout

void frmVoucher::ToggleCurrencyLayout() {
    CurrencyLayout = !CurrencyLayout;
    for (QLabel* l : {lblCy, lblExchRate, lblFcyAmt})
        l->setVisible(CurrencyLayout);
    lblCy->parentWidget()->setVisible(CurrencyLayout);  // the headings' box
    if (!CurrencyLayout) {
        // The cell holding the focus is about to be hidden, and Qt would then pass the focus on by
        // itself; moving it to the description cell first keeps it in the current entry's row.
        QWidget* active = QApplication::focusWidget();
        const QString tag = tagOf(active);
        if (tag == QLatin1String("FcyAmt") || tag == QLatin1String("ExchRate") || tag == QLatin1String("CyID"))
            focusOn(txtExp[RowOfEntry(CurRow, true)]);
    }
    // The loop covers all the rows built, not just those in use: with 8 built and 5 shown, rows 5
    // to 7 stay hidden even when the layout is switched on.
    for (int r = 0; r < int(txtCyID.size()); ++r)
        txtCyID[r]->parentWidget()->setVisible(CurrencyLayout && r < m_rowCount);
    // The currency column takes its share of the width only while shown,
    // and its rows are two lines tall: the grid fits its rows again.
    m_grid->setColumnStretch(3, CurrencyLayout ? 3 : 0);
    // The fit waits for the event loop, when the changed visibility has reached the layout, and
    // the pending flag keeps a second toggle from queuing another one.
    if (!m_fitPending) {
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] { fitRowsToHeight(); });
    }
}

// The first entry that decides wins. With the exchange account in entry 1 and a foreign currency
// in entry 2 the columns are not asked for; in the opposite order they are. A blank preference
// switches the account test off.
void frmVoucher::ChooseCurrencyLayout() {
    const QString exchangeAccount = db::GetPref(kPrefExchAc).toText().trimmed();
    bool needed = false;
    for (const VoucherEntry& e : VchEntries) {
        if (!exchangeAccount.isEmpty() && e.FAcctID.trimmed().compare(exchangeAccount, Qt::CaseInsensitive) == 0)
            break;
        if (IsForeignCurrency(e.FCyID, baseCurrency())) {
            needed = true;
            break;
        }
    }
    // ToggleCurrencyLayout only flips the state, so it may be called only when the wanted state
    // differs from the present one.
    if (needed != CurrencyLayout)
        ToggleCurrencyLayout();
}

// ---------------------------------------------------------------------------
// Drawing a row's currency cells

void frmVoucher::showCurrencyCells(int r, int e, bool enabled, bool locked) {
    // FillingControls is not raised here: unless the caller has done so, each changed cell text
    // below runs its change handler as if the user had typed it.
    const bool editable = IsVoucherEditable();
    for (QWidget* w : std::initializer_list<QWidget*>{txtCyID[r], txtExchRate[r], txtFcyAmt[r]})
        w->setEnabled(enabled);
    txtCyID[r]->setReadOnly(!editable);
    const int count = int(VchEntries.size());
    // The row lies past the last entry, so it shows blank cells, and there is no entry to read.
    if (e >= count) {
        txtCyID[r]->clear();
        txtExchRate[r]->clear();
        txtFcyAmt[r]->setValue({});
        return;
    }
    // The current entry is drawn from its working copy, which may be ahead of VchEntries. It is a
    // reference because the currency move below changes the entry itself, not just the picture of
    // it.
    VoucherEntry& entry = e == CurRow ? CurEntry : VchEntries[e];
    if (editable) {
        auto forCy = m_db.scalar(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"), {entry.FAcctID.trimmed()});
        if (forCy && !forCy->isEmpty()) {
            // A NULL or blank FForCy means the base currency, "*" leaves the currency open, and
            // another code is the one currency the account keeps.
            QString accountCurrency = forCy->isNull() ? QString() : forCy->toText().trimmed();
            if (accountCurrency.isEmpty())
                accountCurrency = baseCurrency();
            if (accountCurrency != QLatin1String("*")) {
                // With a fixed currency the cell cannot be typed in. If the move below succeeds on
                // the current entry, it is marked changed because CurEntry is only a copy; another
                // entry is altered in VchEntries directly.
                txtCyID[r]->setReadOnly(true);
                // An entry in another currency than its account keeps takes
                // the account's at its rate, never the old rate under the
                // new code.
                if (accountCurrency.compare(entry.FCyID.trimmed(), Qt::CaseInsensitive) != 0 &&
                    MoveEntryToCurrency(m_db, entry, accountCurrency, baseCurrency(), voucherPeriodShown(),
                                        int(db::GetPref(kPrefCurrPeriod).toInt())) &&
                    e == CurRow)
                    CurEntry.changed = -1;
            }
        }
    }
    txtCyID[r]->setText(entry.FCyID);
    if (IsForeignCurrency(entry.FCyID, baseCurrency())) {
        txtExchRate[r]->setText(FormatRate(entry.FExchRate));
        txtFcyAmt[r]->setValue(entry.FFcyAmt);
    } else {
        // A base-currency entry shows no rate or foreign amount, although the entry may hold a
        // rate of 1 and a foreign amount equal to its amount, as onCurrencyChanged stores them.
        txtExchRate[r]->clear();
        txtFcyAmt[r]->setValue({});
        txtExchRate[r]->setEnabled(false);
        txtFcyAmt[r]->setEnabled(false);
    }
    if (editable) {
        // The lock comes last and can only tighten the currency cell: without it, a cell made
        // read-only for its account's sake stays that way.
        txtExchRate[r]->setReadOnly(locked);
        if (locked)
            txtCyID[r]->setReadOnly(true);
        txtFcyAmt[r]->setReadOnly(locked);
    }
}

// The default currency of a new entry from its account (the begin-edit
// step of every cell): "*" allows every currency and starts with the base
// one, a code fixes the entry to it and shows the currency columns.
void frmVoucher::applyDefaultCurrency(QWidget* changed) {
    const int r = RowOfEntry(CurRow, true);
    QString fallback;
    bool found = false;
    const QString account = txtAcctID[r]->text().trimmed();
    // A detail account as the code list says it (no next code below it):
    // the accounts of a preset chart carry no detail mark of their own.
    auto q = m_db.prepare(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"));
    // A blank account, one that is not a detail account or a failed prepare leaves `found` false,
    // and the entry then gets no default.
    if (q && !account.isEmpty() && db::IsDetailAccount(m_db, account)) {
        q->bind(1, account);
        if (auto more = q->next(); more && *more) {
            const QString forCy = q->isNull(0) ? QString() : q->getText(0).trimmed();
            found = !forCy.isEmpty();
            if (forCy == QLatin1String("*")) {
                fallback = baseCurrency();
            } else if (found) {
                fallback = forCy;
                // This stands before the test for a new entry, so touching an existing entry on
                // such an account brings up the columns as well.
                if (!CurrencyLayout)
                    ToggleCurrencyLayout();
            }
        }
    }
    // Only a new entry whose currency cell is still blank takes the default; a code already there
    // is the user's choice or an earlier default.
    if (!NewEntryPending || !txtCyID[r]->text().trimmed().isEmpty())
        return;
    // No default at all: the commit makes the entry a base-currency one.
    CurEntry.FCyID = found ? fallback : QString();
    // When the currency cell itself is what changed, its text is left alone, so a user who has
    // just emptied it is not handed the code back.
    if (changed != txtCyID[r] && !CurEntry.FCyID.isEmpty())
        txtCyID[r]->setText(CurEntry.FCyID);
}

int frmVoucher::voucherPeriodShown() const {
    // A date box without a valid date falls back on the voucher's stored date, so a half-typed
    // date still yields a period.
    const QDate date = txtDate->date().isValid() ? txtDate->date() : VchHeader.FDate.toDate();
    return db::PeriodOfDate(m_db, date);
}

bool frmVoucher::applyAccountCurrency(int r, const QString& currency) {
    // The same currency (a blank one is the base currency): nothing moves.
    const QString base = baseCurrency();
    // Two base currencies match whatever their spelling: with RMB as base, a blank entry and an
    // account keeping RMB are the same. Foreign codes are compared without regard to case.
    const bool same = IsForeignCurrency(currency, base)
                          ? currency.compare(CurEntry.FCyID.trimmed(), Qt::CaseInsensitive) == 0
                          : !IsForeignCurrency(CurEntry.FCyID, base);
    if (same) {
        // Nothing is converted, but the entry takes over the caller's spelling of the code.
        CurEntry.FCyID = currency;
        return false;
    }
    if (!MoveEntryToCurrency(m_db, CurEntry, currency, baseCurrency(), voucherPeriodShown(),
                             int(db::GetPref(kPrefCurrPeriod).toInt()))) {
        CurEntry.FCyID = currency;  // the commit reports the unknown code
        return true;
    }
    // The earlier value is put back at the end instead of false, because the caller may be in the
    // middle of filling cells itself.
    const bool filling = FillingControls;
    FillingControls = true;
    txtCyID[r]->setText(CurEntry.FCyID);
    const bool foreign = IsForeignCurrency(CurEntry.FCyID, baseCurrency());
    txtExchRate[r]->setEnabled(foreign);
    txtFcyAmt[r]->setEnabled(foreign);
    if (foreign) {
        txtExchRate[r]->setText(FormatRate(CurEntry.FExchRate));
        txtFcyAmt[r]->setValue(CurEntry.FFcyAmt);
    } else {
        txtExchRate[r]->clear();
        txtFcyAmt[r]->setValue({});
    }
    FillingControls = filling;
    return true;
}

// ---------------------------------------------------------------------------
// Conversions

void frmVoucher::ConvertRowAmount(int r, AmountBox* target, AmountBox* other, bool fromForeign) {
    // While this flag is up, onForeignAmountChanged stores the foreign amount but does not convert
    // it again; otherwise the two amounts would keep rewriting each other.
    FlagScope guard(ConvertingFromForeign);
    // Either amount cell being read-only blocks the conversion, not just the one written to, since
    // `other` may be emptied too.
    if (!IsVoucherEditable() || txtDebit[r]->isReadOnly() || txtCredit[r]->isReadOnly())
        return;
    // Debit and credit are added so that the filled side counts without asking which it is: debit
    // 0 and credit 300 give 300.
    const Money source = fromForeign ? CurEntry.FFcyAmt : CurEntry.FDebit + CurEntry.FCredit;
    const auto currency = foreignCurrencyOf(m_db, CurEntry);
    if (!currency)
        return;
    double rate = CurEntry.FExchRate;
    // An entry without a usable rate starts from the currency's begRate. FExchRate is set after
    // the cell because the cell's handler stores the number it reads back from the formatted text,
    // and stores nothing while FillingControls is up.
    if (rate <= 0) {
        rate = currency->begRate;
        txtExchRate[r]->setText(FormatRate(rate));  // its change stores the rate
        CurEntry.FExchRate = rate;
    }
    // The cell takes the code as the currency list spells it, with its handler muted, so that a
    // mere change of spelling does not start a currency change.
    if (txtCyID[r]->text() != currency->code) {
        const bool filling = FillingControls;
        FillingControls = true;
        txtCyID[r]->setText(currency->code);
        FillingControls = filling;
    }
    CurEntry.FCyID = currency->code;
    const auto result = ConvertAmount(source, rate, currency->oper, fromForeign);
    if (!result) {
        // Without a positive rate, even from the currency list, the conversion fails silently; the
        // message is kept for a result that is too large.
        if (rate > 0)
            common::ShowInfo(QStringLiteral("数值太大，不能自动完成计算。"));
        return;
    }
    // The opposite side is emptied only once a result exists, so a failed conversion leaves both
    // amounts as they were.
    if (other)
        other->setValue({});
    // When the voucher carries no decimals the result is rounded before it is shown, so 123.45
    // goes into the cell as 123.
    const bool decimals = db::VchNeedDecimalOf(m_db);
    target->setValue(decimals ? *result : common::RoundToWhole(*result));
}

void frmVoucher::ForeignFromAmount(int r) {
    // Disabled rate or foreign-amount cells mean a base-currency entry, which has nothing to
    // convert.
    if (!db::GetPref(kPrefConverseCal).toBool() || !txtFcyAmt[r]->isEnabled() || !txtExchRate[r]->isEnabled())
        return;
    // Keeps onForeignAmountChanged from converting the new foreign amount straight back: the
    // rounding on the way could change the debit or credit the user has just typed.
    FlagScope guard(ConvertingToForeign);
    // Rate and amounts are read from the cells, not from CurEntry, so the result agrees with what
    // is on screen.
    const double rate = txtExchRate[r]->text().trimmed().toDouble();
    const Money amount = cellValue(txtDebit[r]) + cellValue(txtCredit[r]);
    const auto currency = foreignCurrencyOf(m_db, CurEntry);
    if (!currency)
        return;
    if (rate <= 0)
        return;  // no rate yet: the entry check asks for one
    const auto foreign = ConvertAmount(amount, rate, currency->oper, false);
    if (!foreign) {
        common::ShowInfo(QStringLiteral("数值太大，不能自动完成计算。"));
        return;
    }
    txtFcyAmt[r]->setValue(*foreign);
}

// ---------------------------------------------------------------------------
// Currency cell

void frmVoucher::onCurrencyChanged(int r) {
    // Texts written by the program are not edits: without this test, drawing a row would mark its
    // entry as being edited.
    if (FillingControls)
        return;
    QLineEdit* cell = txtCyID[r];
    // Two dots repeat the currency of the grid row above, which the top row does not have. The
    // inner setText is muted, and this same call goes on with the copied code.
    if (cell->text() == QLatin1String("..") && r >= 1) {
        FillingControls = true;
        cell->setText(txtCyID[r - 1]->text());
        FillingControls = false;
    }
    // The currency the entry's rate and amounts stand in: a code typed key
    // by key passes through codes the currency list lacks ("U", "US"), which
    // change nothing, so the entry is still in the one before them.
    const QString oldCurrency =
        CurEntry.FCyID.trimmed().isEmpty() || SeekCurrency(m_db, CurEntry.FCyID) ? CurEntry.FCyID : m_currencyBeforeEdit;
    // oldCurrency has to be read before this point, as FCyID is overwritten next. Typing USD over
    // a selected RMB passes "U" and "US"; at the last key FCyID is "US", which is not in the list,
    // so the remembered RMB counts as the old currency.
    BeginEntryEdit(cell);
    CurEntry.FCyID = cell->text().toUpper();
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    const auto currency = SeekCurrency(m_db, CurEntry.FCyID);
    if (!currency)
        return;  // the commit reports the unknown code
    m_currencyBeforeEdit = CurEntry.FCyID;
    const QDate date = txtDate->date().isValid() ? txtDate->date() : VchHeader.FDate.toDate();
    const int period = db::PeriodOfDate(m_db, date);
    const bool currentPeriod = period == int(db::GetPref(kPrefCurrPeriod).toInt());
    if (!currentPeriod) {
        // A period without a rate of its own leaves the entry's present rate in place.
        if (const auto rate = PeriodRate(m_db, CurEntry.FCyID, period))
            CurEntry.FExchRate = *rate;
    }
    const Money amount = cellValue(txtDebit[r]) + cellValue(txtCredit[r]);
    if (!IsForeignCurrency(CurEntry.FCyID, baseCurrency())) {
        // The handlers are muted because they would take the emptied cells for a rate of 0 and a
        // foreign amount of 0. The entry keeps rate 1 and its own amount instead: a debit of 500
        // is stored with a foreign amount of 500.
        FillingControls = true;
        txtExchRate[r]->clear();
        txtExchRate[r]->setEnabled(false);
        CurEntry.FExchRate = 1;
        txtFcyAmt[r]->setValue({});
        txtFcyAmt[r]->setEnabled(false);
        CurEntry.FFcyAmt = amount;
        FillingControls = false;
        return;
    }
    // A blank old currency, as on a new entry, does not count as the base currency here and takes
    // the path at the end of the method.
    if (!oldCurrency.trimmed().isEmpty() && !IsForeignCurrency(oldCurrency, baseCurrency())) {
        // From the base currency to a foreign one: the amount stays, the
        // foreign amount follows from it at the currency's rate.
        FillingControls = true;
        CurEntry.FExchRate = currency->begRate;
        txtExchRate[r]->setText(FormatRate(CurEntry.FExchRate));
        const auto foreign = ConvertAmount(amount, CurEntry.FExchRate, currency->oper, false);
        // An amount too large to convert leaves a foreign amount of zero, not the one from before.
        CurEntry.FFcyAmt = foreign ? *foreign : Money();
        txtFcyAmt[r]->setValue(CurEntry.FFcyAmt);
        FillingControls = false;
        txtExchRate[r]->setEnabled(true);
        txtFcyAmt[r]->setEnabled(true);
        // The check above saw the new code under the old rate and foreign
        // amount; the entry now agrees with itself.
        RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
        return;
    }
    txtExchRate[r]->setEnabled(true);
    txtFcyAmt[r]->setEnabled(true);
    // One foreign currency for another: the rate changes, the foreign amount
    // stays and the amount follows it.
    txtExchRate[r]->setText(FormatRate(currentPeriod ? currency->begRate : CurEntry.FExchRate));
    // The rate written just above has already gone into CurEntry through onRateChanged, so the
    // conversion uses the new one. The side that holds an amount is the one rewritten; with both
    // at zero there is nothing to follow.
    if (!cellValue(txtDebit[r]).isZero())
        ConvertRowAmount(r, txtDebit[r], txtCredit[r], true);
    else if (!cellValue(txtCredit[r]).isZero())
        ConvertRowAmount(r, txtCredit[r], txtDebit[r], true);
}

bool frmVoucher::CheckCurrencyCellOnEnter(int r) {
    QLineEdit* cell = txtCyID[r];
    const QString text = cell->text().trimmed();
    // An unknown code is the one case that holds the focus here; its text is selected so that the
    // next key replaces it.
    if (!SeekCurrency(m_db, text)) {
        common::ShowInfo(QStringLiteral("货币") + text + QStringLiteral("不存在！"));
        cell->selectAll();
        return false;
    }
    auto forCy = m_db.scalar(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"), {CurEntry.FAcctID.trimmed()});
    QString accountCurrency = forCy && !forCy->isMissing() ? forCy->toText().trimmed() : QString();
    if (accountCurrency.isEmpty())
        accountCurrency = baseCurrency();
    // A blank cell stands for the base currency, so it agrees with an account that keeps that one,
    // or that names none.
    const QString typed = text.isEmpty() ? baseCurrency() : text;
    if (accountCurrency != QLatin1String("*") && typed.compare(accountCurrency, Qt::CaseInsensitive) != 0) {
        common::ShowInfo(QStringLiteral("科目 ") + CurEntry.FAcctID + QStringLiteral(" 只允许对一种货币进行核算。"));
        cell->selectAll();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rate cell

void frmVoucher::onRateChanged(int r) {
    if (FillingControls)
        return;
    BeginEntryEdit(txtExchRate[r]);
    bool ok = false;
    const double rate = txtExchRate[r]->text().trimmed().toDouble(&ok);
    // Blank or half-typed text that is no number is stored as rate 0; the amounts stay untouched
    // until onRateLeft.
    CurEntry.FExchRate = ok ? rate : 0;
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
}

// The amount follows a new rate when the rate cell is left (never at each
// keystroke, so a half-typed rate does not rewrite the amount).
void frmVoucher::onRateLeft(int r) {
    if (!txtExchRate[r]->text().trimmed().isEmpty()) {
        // Rewriting the rate in its standard form is not an edit, so the handler is muted; it
        // would otherwise open an entry the user merely passed through.
        const bool filling = FillingControls;
        FillingControls = true;
        txtExchRate[r]->setText(FormatRate(txtExchRate[r]->text().trimmed().toDouble()));
        FillingControls = filling;
    }
    // An unchanged entry is not recomputed: tabbing through its rate must not replace an amount
    // that was entered by hand or rounded differently.
    if (ConvertingToForeign || CurEntry.changed == 0)
        return;
    // The side is chosen from the entry's two amounts and the row, and no second cell is passed,
    // so the opposite side is not emptied.
    const bool debit = ConversionGoesToDebit(CurEntry.FDebit, CurEntry.FCredit, r);
    ConvertRowAmount(r, debit ? txtDebit[r] : txtCredit[r], nullptr, true);
}

bool frmVoucher::CheckRateCellOnEnter(int r) {
    // Blank or unreadable text converts to 0 and is refused with the same message as a zero or
    // negative rate.
    if (txtExchRate[r]->text().trimmed().toDouble() <= 0) {
        common::ShowInfo(QStringLiteral("汇率必须是一个正数。"));
        common::ToggleSelectAll(txtExchRate[r]);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Foreign-amount cell

void frmVoucher::onForeignAmountChanged(int r) {
    if (FillingControls)
        return;
    BeginEntryEdit(txtFcyAmt[r]);
    CurEntry.FFcyAmt = txtFcyAmt[r]->value();
    // Written by a conversion: the amount it came from stays as it is.
    if (!ConvertingToForeign && !ConvertingFromForeign) {
        const bool debit = ConversionGoesToDebit(CurEntry.FDebit, CurEntry.FCredit, r);
        ConvertRowAmount(r, debit ? txtDebit[r] : txtCredit[r], nullptr, true);
    }
    // The check runs after the conversion, so it does not judge the new foreign amount against the
    // old base amount.
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
}

void frmVoucher::onForeignAmountKeyDown(int r, int& key, Qt::KeyboardModifiers modifiers) {
    AmountBox* self = txtFcyAmt[r];
    // A key set to 0 counts as dealt with; one left as it is remains for the box itself.
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // After a move CurRow is another entry, so its row is looked up afresh and r is no longer
        // used. The key is used up even when no move was possible.
        if (MoveCurrentEntry(key == Qt::Key_PageUp ? -4 : 4)) {
            QLineEdit* cy = txtCyID[RowOfEntry(CurRow, true)];
            focusOn(cy);
            cy->selectAll();
        }
        key = 0;
        return;
    case Qt::Key_Left:
        // Left leaves the cell only from the very start with nothing selected; if the account cell
        // refuses the focus, the key stays an ordinary caret move.
        if (!shift && self->cursorPosition() == 0 && !self->hasSelectedText() && focusOn(txtAcctID[r]))
            key = 0;
        return;
    case Qt::Key_Right:
        // With a selection, its end counts as the caret: "1200" fully selected gives 0 + 4, which
        // reaches the length 4, so Right goes on to the debit cell.
        if (!shift && (self->hasSelectedText() ? self->selectionStart() + self->selectedText().size()
                                               : self->cursorPosition()) >= self->text().size() &&
            focusOn(txtDebit[r]))
            key = 0;
        return;
    case Qt::Key_Up:
        if (!focusOn(txtExchRate[r]))
            focusOn(txtCyID[r]);
        key = 0;
        return;
    case Qt::Key_Down:
        if (MoveCurrentEntry(1)) {
            const int n = RowOfEntry(CurRow, true);
            // A base-currency entry has its rate cell disabled, so the focus goes to its currency
            // cell instead.
            QLineEdit* target = txtExchRate[n]->isEnabled() ? txtExchRate[n] : txtCyID[n];
            focusOn(target);
            target->selectAll();
        }
        key = 0;
        return;
    case Qt::Key_Delete:
        // Empties the whole amount, not one character, and through the change handler the base
        // amount follows.
        if (!self->isReadOnly() && IsVoucherEditable())
            self->setValue({});
        return;
    case Qt::Key_F7:
        // The reverse direction: the foreign amount is computed from debit plus credit.
        // ConvertRowAmount's flag keeps the new value from being converted back into them.
        ConvertRowAmount(r, self, nullptr, false);
        key = 0;
        return;
    case Qt::Key_F12:
        if (IsVoucherEditable())
            common::PasteClipboardNumber(self);
        return;
    default: return;
    }
}

// ---------------------------------------------------------------------------
// Keys of the currency and rate cells (Left and Right that do not leave the
// cell still move the caret).

bool frmVoucher::currencyKeyDown(QWidget* w, QKeyEvent* event) {
    // Returns true when the key is used up. Widgets other than the currency and rate cells are
    // turned away first, which is what makes the cast below valid.
    const int r = rowOf(w);
    if (r < 0)
        return false;
    const bool currency = w == txtCyID[r];
    if (!currency && w != txtExchRate[r])
        return false;
    auto* edit = static_cast<QLineEdit*>(w);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    auto focusSelected = [this](QLineEdit* e) {
        focusOn(e);
        e->selectAll();
    };
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (MoveCurrentEntry(event->key() == Qt::Key_PageUp ? -4 : 4))
            focusSelected(txtCyID[RowOfEntry(CurRow, true)]);
        return true;
    case Qt::Key_Left: {
        if (shift)
            return false;
        // The rate cell is left whenever the caret is at 0, even with part of the text selected;
        // the currency cell needs all of it selected or none.
        const bool atStart = wholeTextSelected(edit) || (!edit->hasSelectedText() && edit->cursorPosition() == 0) ||
                             (!currency && edit->cursorPosition() == 0);
        if (!atStart)
            return false;
        // A refused focus gives false, so the key falls back to the cell.
        return currency ? focusOn(txtAcctID[r]) : focusOn(txtCyID[r]);
    }
    case Qt::Key_Right: {
        if (shift)
            return false;
        const bool atEnd = wholeTextSelected(edit) ||
                           (!edit->hasSelectedText() && edit->cursorPosition() == edit->text().size());
        if (!atEnd)
            return false;
        // The rate cell is skipped while disabled, so from a base-currency code Right goes
        // directly to the debit.
        if (currency && txtExchRate[r]->isEnabled())
            return focusOn(txtExchRate[r]);
        return focusOn(txtDebit[r]);
    }
    case Qt::Key_Up:
        // Up enters the entry above from below: its foreign amount is on the lower line, and the
        // currency cell is taken when that one refuses the focus.
        if (MoveCurrentEntry(-1)) {
            const int n = RowOfEntry(CurRow, true);
            if (!focusOn(txtFcyAmt[n]))
                focusSelected(txtCyID[n]);
        }
        return true;
    case Qt::Key_Down:
        // Down first goes to the lower line of the same entry, and only when that refuses the
        // focus to the next entry, staying in the rate column if it can.
        if (focusOn(txtFcyAmt[r]))
            return true;
        if (MoveCurrentEntry(1)) {
            const int n = RowOfEntry(CurRow, true);
            if (!currency && txtExchRate[n]->isEnabled())
                focusSelected(txtExchRate[n]);
            else
                focusSelected(txtCyID[n]);
        }
        return true;
    case Qt::Key_F2:
        common::ToggleSelectAll(edit);
        return false;
    case Qt::Key_F7: {
        if (!currency)
            return false;
        QString code = edit->text();
        // The list opens in a read-only cell too, but the choice is then dropped.
        if (common::PickCurrency(code) && !edit->isReadOnly() && IsVoucherEditable()) {
            // Setting the same text emits no textChanged, so the handler is called by hand;
            // picking the present code again thus still takes up its rate.
            if (edit->text() == code)
                onCurrencyChanged(r);
            else
                edit->setText(code);
        }
        return true;
    }
    default: break;
    }
    // Only keys that produce text go through the number filter of the rate cell; the currency cell
    // takes letters and is left out.
    if (!currency && !event->text().isEmpty())
        return common::FilterNumberKey(edit, event, false);
    return false;
}

}  // namespace qb::voucher
