/*
 * Compares an account's actual figures with its warning limits for one period and shows both in a
 * small table. The filter dialog checks the input and calls ShowAccountWarningReport, which
 * computes a WarningReport, fills the window and runs it. The figures join the stored balances of
 * GLBal with the unposted vouchers of GLVch. Figures, limits and grid columns share one order of
 * six: balance, period amount and year to date, first debit and then credit.
 */
#include "reports/warnings/warning_query.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "basedata/lookup_lists.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"
#include "reports/warnings/warning_definitions.h"
#include "db/oplog.h"
#include "reports/warnings/warning_support.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::reports {

namespace {

// Built at first use and empty until SetWarnBudgetObserver puts a function in; while it is empty
// the report opens as a normal modal window.
WarnBudgetObserver& Observer() {
    static WarnBudgetObserver o;
    return o;
}

// Indexes into figures, lower and upper. The order equals that of the first six limit pairs, so
// entry i takes the limits 2i and 2i + 1 and is shown in grid column i + 2.
enum { DBal, Debit, YtdDebit, CBal, Credit, YtdCredit };

// Whatever is not "D" counts as the credit side, an empty value included.
bool DebitSide(const QString& fdc) { return fdc.trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0; }

}  // namespace

WarningReport ComputeAccountWarningReport(Db& db, const QString& account, std::int64_t cls, const QString& itemIn,
                                          const QString& currency, int period) {
    WarningReport r;
    const QString item = itemIn.trimmed().isEmpty() ? QStringLiteral("*") : itemIn.trimmed();
    auto& f = r.figures;
    const QString fdc = db.scalar(QStringLiteral("SELECT FDC FROM GLAcct WHERE FAcctID = ?"), {account})
                            .valueOr(Value())
                            .toText();
    // The balances net (debit minus credit, as GLBal keeps FEndBal) of the
    // debit-side and of the credit-side accounts: each shows in the column
    // of its side, a credit balance as a positive credit figure, with the
    // unposted entries of its accounts netted in.
    Money debitSideNet, creditSideNet;
    // Both sums keep the sign of debit minus credit while they are built up; the credit one is
    // turned round when it is put into the figures.
    const auto addNet = [&](bool debitSide, Money net) { (debitSide ? debitSideNet : creditSideNet) += net; };
    // A period after the current one has no balance rows yet: it starts
    // from the current period's closing and year to date, and every voucher
    // from the current period on counts as unposted.
    const int current = int(db::GetPrefOfDatabase(db, 6).toInt());
    // A current period below 1 switches this off, and the period asked for is then read directly.
    const bool later = current >= 1 && period > current;
    // In the year a set was enabled after period 1, a period before the
    // first period of use has no rows: period 1's rows hold the year's
    // earlier movements, and their closing and year to date stand for it.
    const int startPeriod = int(db::GetPrefOfDatabase(db, 4).toInt());
    // With first period of use 5, the periods 2 to 4 are carried in that year. Period 1 is not, as
    // it reads its own rows anyway.
    const bool carried = int(db::GetPrefOfDatabase(db, 3).toInt()) == int(db::GetPrefOfDatabase(db, 5).toInt()) &&
                         period >= 2 && period < startPeriod;
    // With current period 6 and period 8 asked for, the rows of period 6 are read.
    const int rowsPeriod = later ? current : carried ? 1 : period;
    // When the rows come from another period, their debit and credit are that period's movements
    // and must not appear as those of the period asked for. Closing and year to date are still
    // taken.
    const bool rowMovements = !later && !carried;
    // Stored figures: the balance row, else the detail accounts under it.
    bool ownRow = false;
    auto own = db.prepare(QStringLiteral("SELECT FEndBal, FDebit, FCredit, FYtdDebit, FYtdCredit FROM GLBal WHERE "
                                         "FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND "
                                         "FBase = 0"));
    if (own) {
        own->bindAll({rowsPeriod, account, cls, item, currency});
        // A row of the account itself already stands for the whole account, so the accounts under
        // it are read just when this row is absent.
        if (NextRow(*own)) {
            ownRow = true;
            addNet(DebitSide(fdc), own->getMoney(0));
            if (rowMovements) {
                f[Debit] += own->getMoney(1);
                f[Credit] += own->getMoney(2);
            }
            f[YtdDebit] += own->getMoney(3);
            f[YtdCredit] += own->getMoney(4);
        } else if (auto under = db.prepare(QStringLiteral("SELECT b.FAcctID, a.FDC, b.FEndBal, b.FDebit, b.FCredit, "
                                                          "b.FYtdDebit, b.FYtdCredit FROM GLBal b JOIN GLAcct a ON "
                                                          "a.FAcctID = b.FAcctID WHERE b.FPeriod = ? AND ") +
                                           UnderPrefixSql(QStringLiteral("b.FAcctID")) +
                                           QStringLiteral(" AND b.FClsID = ? AND b.FObjID = ? AND b.FCyID = ? AND "
                                                          "b.FBase = 0"))) {
            under->bindAll({rowsPeriod, account, PrefixHigh(account), cls, item, currency});
            while (NextRow(*under)) {
                // Accounts that are not detail accounts are skipped, because their rows would
                // count the amounts of their details a second time.
                if (!db::IsDetailAccount(db, under->getText(0)))
                    continue;
                // The side is chosen per detail account, so a parent with details of both kinds
                // can show a debit and a credit balance together.
                addNet(DebitSide(under->getText(1)), under->getMoney(2));
                if (rowMovements) {
                    f[Debit] += under->getMoney(3);
                    f[Credit] += under->getMoney(4);
                }
                f[YtdDebit] += under->getMoney(5);
                f[YtdCredit] += under->getMoney(6);
            }
        }
    }
    // Unposted vouchers, in the currency's own amounts: an entry with a debit
    // on the debit side, any other on the credit side, netted into the
    // balance of the side its account shows on.
    QString sql = QStringLiteral("SELECT v.FAcctID, a.FDC, sum(CASE WHEN coalesce(v.FDebit, 0) <> 0 THEN v.FFcyAmt ELSE 0 END), "
                                 "sum(CASE WHEN coalesce(v.FDebit, 0) <> 0 THEN 0 ELSE v.FFcyAmt END) FROM GLVch v LEFT JOIN GLAcct "
                                 "a ON a.FAcctID = v.FAcctID WHERE ") +
                  UnderPrefixSql(QStringLiteral("v.FAcctID")) +
                  QStringLiteral(" AND +v.FPeriod BETWEEN ? AND ? AND v.FCyID = ? COLLATE NOCASE AND "
                                 "NOT coalesce(v.FPosted, 0) AND NOT coalesce(v.FDeleted, 0)");
    // Class and item restrict the vouchers unless the account-wide key (class 0 and "*") is asked
    // for, which takes the entries of the account whatever their item. The lambda below repeats
    // this condition for its parameters, and the two must stay alike.
    if (cls != 0 || item != QLatin1String("*"))
        sql += QStringLiteral(" AND v.FClsID = ? AND v.FObjID = ?");
    // One result row per account is needed because the balance side is chosen by the account's
    // FDC.
    sql += QStringLiteral(" GROUP BY v.FAcctID");
    // The vouchers of the periods from `first` to `last`; those of the
    // period asked for count in its amounts too.
    const auto unposted = [&](int first, int last, bool periodAmounts) {
        // The order follows the marks in the statement: the two ends of the account prefix, the
        // two periods, the currency, then class and item if present.
        Params params{account, PrefixHigh(account), first, last, currency};
        if (cls != 0 || item != QLatin1String("*")) {
            params.push_back(cls);
            params.push_back(item);
        }
        auto q = db.prepare(sql);
        if (!q)
            return;
        q->bindAll(params);
        while (NextRow(*q)) {
            const Money debit = q->getMoney(2), credit = q->getMoney(3);
            // Year to date and balance take the entries of the whole range, whereas the two period
            // amounts take them just in the call for the period asked for.
            if (periodAmounts) {
                f[Debit] += debit;
                f[Credit] += credit;
            }
            f[YtdDebit] += debit;
            f[YtdCredit] += credit;
            // If the account's own row was used, its balance lies on the side of that account, so
            // the entries of its details must be netted there too. Otherwise they follow their own
            // accounts, as the detail rows did.
            addNet(ownRow ? DebitSide(fdc) : DebitSide(q->getText(1)), debit - credit);
        }
    };
    // For period 8 with current period 6 this adds the vouchers of 6 and 7 to balance and year to
    // date; the next call adds period 8 and its amounts.
    if (later)
        unposted(current, period - 1, false);
    unposted(period, period, true);
    f[DBal] = debitSideNet;
    // Example for a credit-side account: a stored balance of -500 and an unposted debit of 200
    // give a net of -300, shown as a credit balance of 300. An overdrawn credit account comes out
    // negative.
    f[CBal] = -creditSideNet;
    // Account rights: the account's figures, and a parent's that hold an
    // account the user may not see, are not shown, as in the books.
    r.masked = !admin::HasAccountRight(account);
    // Walks the accounts in the prefix range until one is found that the user may not see; that
    // one is enough to mask the whole row of figures. With account rights off the walk is spared.
    if (!r.masked && admin::AcctRightsOn) {
        if (auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE ") + UnderPrefixSql(QStringLiteral("FAcctID")))) {
            q->bindAll({account, PrefixHigh(account)});
            while (!r.masked && NextRow(*q))
                r.masked = !admin::HasAccountRight(q->getText(0));
        }
    }
    // The key must match exactly, so a definition for "*" is not shown when a single item is asked
    // for. An unset limit becomes zero here, and the profit-and-loss limits are not taken over.
    if (const auto d = FindWarningDefinition(db, {account, cls, item, currency, period})) {
        r.hasWarningRow = true;
        for (int i = 0; i < 6; ++i) {
            r.lower[std::size_t(i)] = d->limits[std::size_t(i * 2)].value_or(Money{});
            r.upper[std::size_t(i)] = d->limits[std::size_t(i * 2 + 1)].value_or(Money{});
        }
    }
    return r;
}

// Builds the empty window; fill supplies the caption and the values and has to be called before it
// is shown. Six rows are laid out, of which fill uses the first three.
dlgWarnBudget::dlgWarnBudget(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgWarnBudget"));
    setWindowTitle(QStringLiteral("警告"));
    lblAcct = new QLabel(this);
    lblAcct->setObjectName(QStringLiteral("lblAcct"));
    grid = new EntryGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setCols(7);
    grid->setRows(6);
    const char* headings[7] = {"比较项目", "借方余额", "借方发生额", "借方本年累计", "贷方余额", "贷方发生额",
                               "贷方本年累计"};
    for (int c = 1; c <= 7; ++c) {
        grid->setColHeading(c, QString::fromUtf8(headings[c - 1]));
        grid->setColWidth(c, c == 1 ? 2600 : 1700);
        if (c > 1)
            grid->setColAlignment(c, 1);
    }
    // Locks the cells one by one, since the grid is an entry grid and serves here for display.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c)
            grid->setLocked(r, c, true);
    CmdOK = new QPushButton(QStringLiteral("确定"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setDefault(true);
    connect(CmdOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblAcct);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(880, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
    CmdOK->setFocus();
}

// Clears rows and titles before writing, so a second call leaves nothing of the first. Without a
// warning row the two limit rows keep their titles and stay blank.
void dlgWarnBudget::fill(const WarningReport& report, const QString& caption) {
    lblAcct->setText(caption);
    // The third section formats a zero as a blank, which trimming removes: 1234.5 shows as
    // 1,234.50, -1234.5 as -1,234.50 and 0 as an empty cell.
    const QString pattern = QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; ");
    const auto cell = [&pattern](Money m) { return VbFormat(m, pattern).trimmed(); };
    const char* titles[3] = {"科目（项目）当前金额", "科目最小预警值", "科目最大预警值"};
    for (int r = 1; r <= 6; ++r) {
        grid->setText(r, 1, r <= 3 ? QString::fromUtf8(titles[r - 1]) : QString());
        for (int c = 2; c <= 7; ++c)
            grid->setText(r, c, QString());
    }
    for (int c = 0; c < 6; ++c) {
        // Masking covers the actual figures alone; the limits below remain readable.
        grid->setText(1, c + 2, report.masked ? QStringLiteral("*****") : cell(report.figures[std::size_t(c)]));
        if (report.hasWarningRow) {
            grid->setText(2, c + 2, cell(report.lower[std::size_t(c)]));
            grid->setText(3, c + 2, cell(report.upper[std::size_t(c)]));
        }
    }
}

// The item is normalised before it goes into both the computation and the caption, so an empty
// item and "*" are treated alike. The item part of the caption is left out for the account-wide
// key.
void ShowAccountWarningReport(Db& db, const QString& account, std::int64_t cls, const QString& item,
                              const QString& currency, int period, QWidget* parent) {
    const QString key = item.trimmed().isEmpty() ? QStringLiteral("*") : item.trimmed();
    const WarningReport report = ComputeAccountWarningReport(db, account, cls, key, currency, period);
    QString caption = QStringLiteral("科目代码：") + account;
    if (cls != 0 || key != QLatin1String("*"))
        caption += QStringLiteral("  核算项目代码:") + key;
    caption += QStringLiteral(" 币别:") + currency + QStringLiteral(" 期间:") + QString::number(period);
    dlgWarnBudget window(parent);
    window.fill(report, caption);
    // An observer receives the filled window in place of the modal loop. The window lives on the
    // stack, so the reference must not be kept after the call.
    if (Observer())
        Observer()(window);
    else
        window.exec();
}

// Returns the former observer so that the caller can put it back; passing an empty one restores
// the modal window.
WarnBudgetObserver SetWarnBudgetObserver(WarnBudgetObserver observer) {
    WarnBudgetObserver old = std::move(Observer());
    Observer() = std::move(observer);
    return old;
}

// Builds the form, with the set's current period preselected, and connects the fields. The
// database is held by reference and must outlive the dialog.
dlgWarnBudgetFilter::dlgWarnBudgetFilter(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgWarnBudgetFilter"));
    setWindowTitle(QStringLiteral("查询科目预警数和实际数"));
    txtAcctID = new QLineEdit(this);
    txtAcctID->setObjectName(QStringLiteral("txtAcctID"));
    btnGetAcctID = new QPushButton(QStringLiteral("..."), this);
    txtObjID = new QLineEdit(this);
    txtObjID->setObjectName(QStringLiteral("txtObjID"));
    btnGetObjID = new QPushButton(QStringLiteral("..."), this);
    // Keeps Enter with the confirm button and leaves the two pick buttons out of the tab order; F7
    // reaches them from the fields.
    for (QPushButton* b : {btnGetAcctID, btnGetObjID}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, false, false);
    const SetCalendar calendar = ReadSetCalendar(db);
    txtPeriod = new QSpinBox(this);
    txtPeriod->setObjectName(QStringLiteral("txtPeriod"));
    txtPeriod->setRange(1, calendar.periodsPerYear);
    // A stored period outside the year is brought back into range: with 12 periods, 0 becomes 1
    // and 13 becomes 12.
    txtPeriod->setValue(std::clamp(calendar.period, 1, calendar.periodsPerYear));
    btnOK = new QPushButton(QStringLiteral("确认"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = common::Button(this, "btnCancel", QStringLiteral("取消"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("科目"), this), 0, 0);
    form->addWidget(txtAcctID, 0, 1);
    form->addWidget(btnGetAcctID, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("项目代码"), this), 1, 0);
    form->addWidget(txtObjID, 1, 1);
    form->addWidget(btnGetObjID, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("币别"), this), 2, 0);
    form->addWidget(lstCy, 2, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("期间："), this), 3, 0);
    form->addWidget(txtPeriod, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(txtAcctID, &QLineEdit::textChanged, this, &dlgWarnBudgetFilter::accountChanged);
    // The dialog closes as accepted after confirm has succeeded; a refused input leaves it open
    // for correction.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnGetAcctID, &QPushButton::clicked, this, [this] {
        txtAcctID->setFocus();
        QString code = txtAcctID->text().trimmed();
        bool detailOnly = false;
        // The code goes back into the field only if the pick succeeded. Setting it fires
        // textChanged, so accountChanged adjusts item and currency without a further call.
        if (db::PickAccount(m_db, code, detailOnly) && txtAcctID->isEnabled() && !txtAcctID->isReadOnly())
            txtAcctID->setText(code);
    });
    connect(btnGetObjID, &QPushButton::clicked, this, [this] {
        txtObjID->setFocus();
        // The class decides which items are offered, so it is read from the account at the moment
        // of the click.
        auto cls = m_db.scalar(QStringLiteral("SELECT FClsID FROM GLAcct WHERE FAcctID = ?"), {txtAcctID->text().trimmed()});
        if (!cls)
            return;
        QString code = txtObjID->text().trimmed();
        bool detail = false;
        if (db::PickItemOfClass(m_db, std::int32_t(cls->toInt()), code, detail))
            txtObjID->setText(code);
    });
    txtAcctID->installEventFilter(this);
    txtObjID->installEventFilter(this);
    common::PrepareForm(this, common::FormFlags::Dialog);
    // Called once by hand, because the empty account field has sent no textChanged yet; it
    // disables item and currency until a known account is entered.
    accountChanged();
    txtAcctID->setFocus();
}

// The filter is installed on the two code fields, so a key press that is not from the account
// field belongs to the item field. A click on a disabled button does nothing, yet F7 is consumed
// all the same.
bool dlgWarnBudgetFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        (watched == txtAcctID ? btnGetAcctID : btnGetObjID)->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs at each change of the account text, so half-typed codes come through here too. They are
// treated as unknown: item and currency are disabled and no message appears.
void dlgWarnBudgetFilter::accountChanged() {
    const QString code = txtAcctID->text().trimmed();
    auto q = m_db.prepare(QStringLiteral("SELECT FClsID, FForCy FROM GLAcct WHERE FAcctID = ?"));
    bool found = false;
    bool keepsItems = false;
    QString forCy;
    if (q) {
        q->bind(1, code);
        if (NextRow(*q)) {
            found = true;
            keepsItems = !q->isNull(0) && !q->getText(0).trimmed().isEmpty();
            forCy = q->getText(1).trimmed();
        }
    }
    if (!found) {
        for (QWidget* w : std::initializer_list<QWidget*>{txtObjID, btnGetObjID, lstCy})
            w->setEnabled(false);
        return;
    }
    txtObjID->setEnabled(keepsItems);
    btnGetObjID->setEnabled(keepsItems);
    // confirm passes the box's text on even for an account without items, so a leftover code would
    // end up in the key.
    if (!keepsItems)
        txtObjID->clear();
    // A parent account, or one with "*" as its currency, leaves the choice to the user. A detail
    // account otherwise has one currency, and an empty entry stands for the base currency.
    if (!db::IsDetailAccount(m_db, code) || forCy == QLatin1String("*")) {
        lstCy->setEnabled(true);
        return;
    }
    lstCy->setEnabled(false);
    common::SelectComboByCode(lstCy, forCy.isEmpty() ? ReadSetCalendar(m_db).baseCurrency : forCy);
}

// Checks account and item, then shows the report from within the call. False leaves the focus on
// the refused field; true comes back after the report has been closed.
bool dlgWarnBudgetFilter::confirm() {
    const QString account = txtAcctID->text().trimmed();
    if (account.isEmpty()) {
        common::ShowInfo(QStringLiteral("科目不能为空！"));
        txtAcctID->setFocus();
        return false;
    }
    auto cls = m_db.scalar(QStringLiteral("SELECT FClsID FROM GLAcct WHERE FAcctID = ?"), {account});
    if (!cls || cls->isEmpty()) {
        common::ShowInfo(QStringLiteral("科目不存在！"));
        txtAcctID->setFocus();
        return false;
    }
    // A blank class is no error: the account keeps no items and is queried with class 0.
    const bool keepsItems = !cls->isMissing() && !cls->toText().trimmed().isEmpty();
    const std::int64_t classId = keepsItems ? cls->toInt() : 0;
    QString item = txtObjID->text().trimmed();
    if (keepsItems) {
        if (item.isEmpty()) {
            common::ShowInfo(QStringLiteral("核算项目不能为空！"));
            txtObjID->setFocus();
            return false;
        }
        auto stored = m_db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                                  {classId, item});
        if (!stored || stored->isMissing()) {
            common::ShowInfo(QStringLiteral("科目“") + account + QStringLiteral("”对应的核算项目“ ") + item +
                             QStringLiteral("”不存在！"));
            txtObjID->setFocus();
            return false;
        }
        // From here on the code is used as GLObj stores it, since the typed one may be spelled
        // differently and still have matched.
        item = stored->toText();
    }
    const QString currency = common::ComboItemCode(lstCy).trimmed();
    const int period = txtPeriod->value();
    // The filter disappears before the report opens, and the report therefore takes the filter's
    // parent as its own.
    hide();
    ShowAccountWarningReport(m_db, account, classId, item, currency, period, parentWidget());
    return true;
}

// Without an open database or the access right nothing is opened or logged. Otherwise the start is
// logged before the dialog, and the outcome follows in a second entry.
void OpenWarningQueryFilter() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(0, 3, 2, true))
        return;
    const QString logId = QString::fromLatin1(kLogWarningQuery);
    db::WriteLog(*db, logId, db::LogState::Started);
    dlgWarnBudgetFilter filter(*db);
    // exec returns after the report, which confirm shows, has been closed, so success is logged at
    // the end of the whole query. Leaving the filter by its cancel button is logged as cancelled.
    db::WriteLog(*db, logId, filter.exec() == QDialog::Accepted ? db::LogState::Succeeded : db::LogState::Cancelled);
}

}  // namespace qb::reports
