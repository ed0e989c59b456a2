/*
 * Collects the conditions of the aging analysis in a dialog and hands them out as one
 * `AgingFilter`. Typing or looking up an account goes through one routine, which sets the currency
 * box to suit that account; key releases in the group boxes go through the event filter, which
 * refreshes the titles. OK validates and then only hides the dialog, so the boxes keep their texts
 * and are read afresh on each later call of `filter()`.
 */
#include "contacts/openitems/dlgAgingFilter.h"

#include "basedata/lookup_lists.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/widget_helpers.h"
#include "contacts/contact_windows.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Starting groups, one title for the days box at the same index. The bounds 30, 60 and 90 are
// followed by "...", which closes the list with the group over 90 days; the last two pairs start
// blank.
const char* const kTitles[] = {"1至30天", "31至60天", "61至90天", "90天以上", "", ""};
const char* const kDays[] = {"30", "60", "90", "...", "", ""};

}  // namespace

dlgAgingFilter::dlgAgingFilter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAgingFilter"));
    setWindowTitle(u("账龄分析表"));
    auto* top = new QGridLayout;
    txtAcct = new QLineEdit(this);
    txtAcct->setObjectName(QStringLiteral("txtAcct"));
    btnLookAcct = new QPushButton(QStringLiteral("…"), this);
    btnLookAcct->setObjectName(QStringLiteral("btnLookAcct"));
    btnLookAcct->setCheckable(true);
    btnLookAcct->setAutoDefault(false);
    btnLookAcct->setFixedWidth(28);
    btnLookAcct->setFocusPolicy(Qt::NoFocus);  // Tab runs over the boxes; F7 looks up
    txtCloseDate = new QDateEdit(this);
    txtCloseDate->setObjectName(QStringLiteral("txtCloseDate"));
    txtCloseDate->setCalendarPopup(true);
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    lstCy->setMinimumWidth(180);
    auto label = [this, top](int row, const char* text, QWidget* buddy) {
        auto* l = new QLabel(u(text), this);
        l->setBuddy(buddy);
        top->addWidget(l, row, 0);
    };
    label(0, "会计科目：", txtAcct);
    top->addWidget(txtAcct, 0, 1);
    top->addWidget(btnLookAcct, 0, 2);
    label(1, "截止日期：", txtCloseDate);
    top->addWidget(txtCloseDate, 1, 1);
    label(2, "币别：", lstCy);
    top->addWidget(lstCy, 2, 1);

    auto* frame = new QGroupBox(u("账龄分组"), this);
    auto* groups = new QGridLayout(frame);
    // The loop runs one step past the groups. That extra pair is laid in row 0 as headings, which
    // is why group `k` goes to row `k + 1`; it is read-only, takes no focus and gets no event
    // filter.
    for (int k = 0; k <= kMaxAgingGroups; ++k) {
        txtAgingTitle[k] = new QLineEdit(frame);
        txtAgingTitle[k]->setObjectName(QStringLiteral("txtAgingTitle%1").arg(k));
        txtAgingDays[k] = new QLineEdit(frame);
        txtAgingDays[k]->setObjectName(QStringLiteral("txtAgingDays%1").arg(k));
        if (k == kMaxAgingGroups) {
            // Index 6 holds the column heads.
            txtAgingTitle[k]->setText(u("标题"));
            txtAgingDays[k]->setText(u("天数"));
            for (QLineEdit* e : {txtAgingTitle[k], txtAgingDays[k]}) {
                e->setReadOnly(true);
                e->setFocusPolicy(Qt::NoFocus);
                e->setFrame(false);
            }
            groups->addWidget(txtAgingTitle[k], 0, 0);
            groups->addWidget(txtAgingDays[k], 0, 1);
            continue;
        }
        txtAgingTitle[k]->setText(u(kTitles[k]));
        txtAgingDays[k]->setText(QString::fromLatin1(kDays[k]));
        groups->addWidget(txtAgingTitle[k], k + 1, 0);
        groups->addWidget(txtAgingDays[k], k + 1, 1);
        txtAgingTitle[k]->installEventFilter(this);
        txtAgingDays[k]->installEventFilter(this);
    }
    // Tab runs down the titles and days of each group in turn.
    setTabOrder(lstCy, txtAgingTitle[0]);
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        setTabOrder(txtAgingTitle[k], txtAgingDays[k]);
        if (k + 1 < kMaxAgingGroups)
            setTabOrder(txtAgingDays[k], txtAgingTitle[k + 1]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame);
    const OkCancelRow buttons = AddOkCancelRow(*this, *layout);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    connect(btnOK, &QPushButton::clicked, this, &dlgAgingFilter::ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for the user's edits only, so the text that `accountChanged` writes back
    // does not call it again. A lookup that fills the box sends no such signal either, hence the
    // explicit call after each lookup.
    connect(txtAcct, &QLineEdit::textEdited, this, [this] { accountChanged(); });
    connect(btnLookAcct, &QPushButton::clicked, this, [this] {
        common::LookUpAccountIntoBox(txtAcct, btnLookAcct);
        accountChanged();
    });
    txtAcct->installEventFilter(this);
    txtCloseDate->installEventFilter(this);

    common::PrepareForm(this, 1842);
    common::ApplyDateFormat(txtCloseDate);
    if (Db* db = db::CurrentDb()) {
        const db::CalendarSettings s = db::ReadCalendarSettings(*db);
        txtCloseDate->setDate(db::PeriodDate(*db, s.currentYear, s.currentPeriod, 2));
        basedata::FillCurrencyCombo(lstCy, *db, true, true);
    }
    if (lstCy->count() > 0)
        lstCy->setCurrentIndex(0);
}

// Reads the boxes as they stand, without repeating the checks of `ok()` on the account.
std::optional<AgingFilter> dlgAgingFilter::filter() const {
    AgingTexts titles, days;
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        titles[std::size_t(k)] = txtAgingTitle[k]->text();
        days[std::size_t(k)] = txtAgingDays[k]->text();
    }
    const auto groups = ReadAgingGroups(titles, days);
    if (!groups)
        return std::nullopt;
    AgingFilter f;
    f.acct = txtAcct->text().trimmed();
    f.cutoff = common::ReadDateEditValue(txtCloseDate);
    f.groups = *groups;
    // The item data tells the two special entries from real currencies; a currency code is read
    // just for a real one, so `currency` keeps its default in the other two modes.
    const int kind = common::GetComboItemData(lstCy);
    if (kind == db::kCompositeEntry) {
        f.mode = AgingCurrencyMode::Composite;
    } else if (kind == db::kAllCurrenciesEntry) {
        f.mode = AgingCurrencyMode::All;
    } else {
        f.mode = AgingCurrencyMode::One;
        f.currency = common::ComboItemCode(lstCy);
    }
    return f;
}

QString dlgAgingFilter::cutoffText() const {
    return txtCloseDate->text();
}

void dlgAgingFilter::recomputeTitles() {
    AgingTexts titles, days;
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        titles[std::size_t(k)] = txtAgingTitle[k]->text();
        days[std::size_t(k)] = txtAgingDays[k]->text();
    }
    RecomputeAgingTitles(titles, days);
    // Only boxes whose text differs are written, because setText moves the cursor to the end and
    // drops the selection, which would disturb the user while typing.
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        if (txtAgingTitle[k]->text() != titles[std::size_t(k)])
            txtAgingTitle[k]->setText(titles[std::size_t(k)]);
        if (txtAgingDays[k]->text() != days[std::size_t(k)])
            txtAgingDays[k]->setText(days[std::size_t(k)]);
    }
}

// Fits the currency box to the account's FForCy. Null selects the first entry and locks the box,
// "*" selects the first entry and leaves the choice open, and a code selects that currency and
// locks the box. An unknown account, as while a code is half typed, unlocks the box and leaves the
// selection alone.
void dlgAgingFilter::accountChanged() {
    Db* db = db::CurrentDb();
    const QString code = txtAcct->text().trimmed();
    if (code != txtAcct->text())
        txtAcct->setText(code);
    if (!db)
        return;
    auto forCy = db->scalar(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"), {code});
    // Missing means that no such row exists; it is tested before null, which is a found row
    // without an FForCy value.
    if (!forCy || forCy->isMissing()) {
        lstCy->setEnabled(true);
        return;
    }
    if (forCy->isNull()) {
        lstCy->setCurrentIndex(0);
        lstCy->setEnabled(false);
    } else if (forCy->toText().trimmed() == QLatin1String("*")) {
        lstCy->setCurrentIndex(0);
        lstCy->setEnabled(true);
    } else {
        common::SelectComboByCode(lstCy, forCy->toText().trimmed());
        lstCy->setEnabled(false);
    }
}

// The checks run in the order account given, account known, open items kept, groups valid; the
// first failure shows its message, moves the focus to the box concerned and leaves the dialog
// open.
void dlgAgingFilter::ok() {
    Db* db = db::CurrentDb();
    const QString code = txtAcct->text().trimmed();
    auto refuse = [this](const QString& text, QWidget* focus) {
        common::ShowInfo(text);
        focus->setFocus();
    };
    if (code.isEmpty())
        return refuse(u("请输入会计科目。"), txtAcct);
    auto trans = db ? db->scalar(QStringLiteral("SELECT COALESCE(FTrans, 0) FROM GLAcct WHERE FAcctID = ?"), {code})
                    : Result<Value>(Value());
    if (!trans || trans->isMissing())
        return refuse(u("科目“") + code + u("”不存在！"), txtAcct);
    if (trans->toInt() == 0)
        return refuse(u("科目“") + code + u("”没有下设往来业务核算！"), txtAcct);
    AgingTexts titles, days;
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        titles[std::size_t(k)] = txtAgingTitle[k]->text();
        days[std::size_t(k)] = txtAgingDays[k]->text();
    }
    if (const auto refusal = CheckAgingGroups(titles, days))
        return refuse(refusal->message, txtAgingDays[refusal->box]);
    txtAcct->setFocus();
    m_tag = QStringLiteral("OK");
    // Unlike accept(), hide() with setResult() sends no accepted or finished signal; the tag and
    // the result code carry the outcome.
    hide();
    setResult(QDialog::Accepted);
}

bool dlgAgingFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == txtCloseDate) {
        // Tab leaves the date for the next box instead of its next section.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    // The release is used rather than the press because the box has taken the typed character by
    // then. The event is not consumed, so it still reaches the base class.
    if (event->type() == QEvent::KeyRelease) {
        for (int k = 0; k < kMaxAgingGroups; ++k)
            if (watched == txtAgingTitle[k] || watched == txtAgingDays[k]) {
                recomputeTitles();
                break;
            }
    } else if (event->type() == QEvent::KeyPress && watched == txtAcct &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        // A click would have toggled the checkable button; the key has to do it by hand.
        // setChecked() sends no clicked signal, so the lookup runs once.
        btnLookAcct->setChecked(true);
        common::LookUpAccountIntoBox(txtAcct, btnLookAcct);
        accountChanged();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::contacts
