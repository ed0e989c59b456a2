#pragma once
// 固定资产卡片: the opening card of one asset (dlgFAInitCard, and
// dlgFAInitCardDrift under the small-enterprise regime, the same window with
// the impairment fields).  Three pages: 基本-入账信息, 折旧信息,
// 本年变动数据.  A blank tag opens a new card: 增加 saves it and leaves an
// emptied card for the next asset (category, method, life, departments and
// accounts stay); a code opens that card: 确定 saves and closes, the move
// buttons save a changed card first and then show the next card of the
// opener's list.  The rules, the checks and the save are those of
// opening_card.h.

#include "assets/opening_card.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>
#include <functional>

class QDoubleValidator;

namespace qb {
class AmountBox;
class DateBox;
}  // namespace qb

namespace qb::assets {

class dlgFAExtra;

class dlgFAInitCard : public QDialog {
public:
    dlgFAInitCard(Db& db, const QString& tag, QWidget* parent = nullptr);
    ~dlgFAInitCard() override;

    // The opener's walk over its cards: move 0 first, 1 previous, 2 next,
    // 3 last from the code shown; the code to show, "" for none.
    std::function<QString(int move, const QString& shown)> onMove;

    bool saved() const { return m_saved; }
    bool changed() const { return m_changed; }
    bool drift() const { return m_card.drift; }
    QString tag() const { return m_card.tag; }
    QTabWidget* pages() const { return m_tabs; }
    dlgFAExtra* accessories() const { return m_extra; }

    // The card as the boxes hold it.
    OpeningCard readCard();
    // OK: the checks, then the save.  True when saved.
    bool ok();
    void move(int i);

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildBasicPage();
    QWidget* buildDepreciationPage();
    QWidget* buildThisYearPage();
    void fillLists();
    void showCard(const OpeningCard& c);
    void clearForNext();
    void markChanged();
    // An edit of the card: passed over while the card loads; else the card
    // is marked changed and `then` runs.
    template <class Sender, class Signal, class F>
    void onEdit(Sender* sender, Signal signal, F then) {
        connect(sender, signal, this, [this, then] {
            if (m_loading)
                return;
            markChanged();
            then();
        });
    }
    void refreshMethod();
    void refreshDerived();
    void refreshThisYear(bool apply);
    void categoryChosen();
    void entryDateChanged();
    void entryCurrencyChanged();
    void convertEntryValue();
    void thisYearChanged(ThisYearField field);
    void expenseAccountChanged(bool contra);
    void setDeptMode(bool several);
    // The one/many switches of the expense (contra) accounts and of the
    // entry currencies: the single value is kept aside while many are set
    // and comes back with one; then the mode of the controls.
    void expenseSplitSwitched(bool several, bool contra);
    void entryCySplitSwitched(bool several);
    void setExpenseMode(bool several, bool contra);
    void setEntryCyMode(bool several);
    void setStartCyMode(bool several);
    void editDepartments();
    void editExpenses(bool contra);
    void editEntryCurrencies();
    void editStartCurrencies();
    void editBasis();
    void showFailedCheck(const CardCheck& check);
    int entryPeriod() const;
    // The upper limit of the periods box (of the workload used for the
    // workload method): a larger number is cut to it.
    void setPeriodsLimit(double limit);
    void cutPeriodsToLimit();
    // A life the years display cannot count goes back to 60 with a warning.
    void checkLifeInYears();

    Db& m_db;
    CardContext m_ctx;
    OpeningCard m_card;  // the held basis and splits, and the tag
    bool m_loading = false;
    bool m_changed = false;
    bool m_saved = false;
    bool m_moving = false;
    std::optional<double> m_periodsLimit;  // none until the card knows it
    QString m_savedDept;                   // the single department while several are set
    // The single expense (0) and contra (1) account and item while several
    // are set.
    std::array<QString, 2> m_savedAcct{}, m_savedItem{};
    // The single entry currency, rate text and foreign amount while several
    // currencies are set.
    QString m_savedCy, m_savedRateText;
    Money m_savedAmountFor;

    QTabWidget* m_tabs = nullptr;
    QLineEdit *m_id = nullptr, *m_name = nullptr, *m_assetAcct = nullptr, *m_deprAcct = nullptr,
              *m_devalueAcct = nullptr;
    QLineEdit *m_model = nullptr, *m_use = nullptr, *m_location = nullptr, *m_factory = nullptr, *m_remark = nullptr;
    QComboBox *m_group = nullptr, *m_status = nullptr, *m_dept = nullptr, *m_alter = nullptr, *m_cy = nullptr,
              *m_method = nullptr;
    DateBox *m_produceDate = nullptr, *m_date = nullptr;
    QRadioButton *m_oneDept = nullptr, *m_moreDept = nullptr, *m_oneCyService = nullptr, *m_moreCyService = nullptr;
    QPushButton *m_setDept = nullptr, *m_setCyService = nullptr;
    QLineEdit* m_rate = nullptr;
    AmountBox *m_orgValFor = nullptr, *m_orgValService = nullptr, *m_deprService = nullptr,
              *m_devalueService = nullptr;
    QLineEdit *m_jobUnit = nullptr, *m_life = nullptr, *m_periods = nullptr;
    QDoubleValidator* m_periodsValidator = nullptr;  // whole periods, or work with decimals
    QLabel *m_jobUnitLabel = nullptr, *m_lifeLabel = nullptr, *m_periodsLabel = nullptr, *m_years = nullptr;
    // Expense (0) and impairment contra (1) accounts.
    std::array<QRadioButton*, 2> m_oneExpense{}, m_moreExpense{};
    std::array<QLineEdit*, 2> m_expenseAcct{}, m_expenseItem{};
    std::array<QLabel*, 2> m_expenseItemLabel{}, m_expenseName{};
    std::array<QPushButton*, 2> m_setExpense{}, m_lookExpenseItem{};
    std::array<int, 2> m_expenseCls{};
    QRadioButton *m_oneCy = nullptr, *m_moreCy = nullptr;
    QPushButton* m_setCy = nullptr;
    AmountBox *m_orgVal = nullptr, *m_accumDepr = nullptr, *m_devalue = nullptr, *m_salvage = nullptr;
    QLabel *m_netVal = nullptr, *m_formula = nullptr, *m_deprPerPeriod = nullptr;
    QPushButton* m_basis = nullptr;
    QWidget* m_contraFrame = nullptr;
    AmountBox *m_debitOrg = nullptr, *m_creditOrg = nullptr, *m_debitDepr = nullptr, *m_creditDepr = nullptr,
              *m_ytdDepr = nullptr, *m_ytdDevalue = nullptr;
    QLabel *m_yearOrgVal = nullptr, *m_yearAccumDepr = nullptr, *m_yearDevalue = nullptr;
    QWidget *m_thisYearGroup = nullptr, *m_yearBeginGroup = nullptr;
    QPushButton *m_ok = nullptr, *m_cancel = nullptr, *m_extraButton = nullptr;
    std::array<QPushButton*, 4> m_move{};
    dlgFAExtra* m_extra = nullptr;
};

// Opens the card modally; true when it saved (the opener reloads its page).
bool ShowOpeningCard(Db& db, const QString& tag, std::function<QString(int, const QString&)> onMove,
                     QWidget* parent = nullptr);

}  // namespace qb::assets
