#pragma once
// Bank reconciliation of one bank account: the bank journal (TRBankJnl) beside
// the bank's statement lines (TRBankChkNote), and the marks that say which
// rows of the two sides agree.  The reconciliation window (dlgBankCheck)
// drives one BankReconciliation and shows its two lists.
//
// Marks as the lists show them: "**" reconciled by hand, "*" reconciled
// automatically, blank not reconciled.  Stored: FChecked (by hand),
// FAutoChecked (automatically) and FCheckedDate (Null while unreconciled).
//
// The roads:
//   - toggling a row's mark (double click): "**" <-> blank; "*" asks first
//     and is then cleared;
//   - manual matching (手工对账): the rows marked "**" must net to the same
//     amount on both sides (JD - JC = SC - SD), or, with no statement line
//     marked, two or more journal rows must cancel out (JD = JC); confirming
//     writes both sides in one transaction and links every statement line to
//     the voucher of the last journal row (period, group, number and entry:
//     the voucher's period is its journal row's, not the line's own date's,
//     which may lie in a later period); a row another workstation deleted
//     meanwhile rolls the whole confirmation back;
//   - the automatic match (自动对账): pairs each unmarked journal row, in list
//     order, with the first unmarked statement line in key order (date, order
//     number) that meets the conditions (opposite direction and equal amount
//     always); earlier journal rows win.  The candidates of a journal row
//     are read through the index of the open statement lines by account,
//     currency, direction, amount and date.  Its pairs are provisional: they
//     are held by this object (the two rows' whole keys, account included),
//     not written, until save() makes them final in one transaction;
//     cancel() drops them.  Loading another account keeps them: they show
//     in their own account's lists only, and save() writes each for its own
//     account.  Another window's pairs are never touched;
//   - erasing marks by reconciliation date or by selection changes the lists
//     only; save() writes every changed mark (an unmarked row loses its date,
//     a newly marked row gets the reconciliation date, a row reconciled
//     before keeps its own).  The changed marks of the loaded account
//     outlive a reload of its lists (another sorter, the reconciled rows
//     shown or hidden, a manual match); loading another account drops them.
//
// The lists hold each row's key and marks only (twelve bytes a row); the
// window reads the rows it paints with row().

#include "cashier/statement_lines.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace qb {
class Db;
class Query;
}

namespace qb::cashier {

inline constexpr char kNoJournalMarkedText[] = "在银行日记账中，未选择需要对账的数据！";
inline constexpr char kNeedTwoJournalRowsText[] = "在银行日记账中，未选择2个以上需要对冲的数据！";
inline constexpr char kAskManualMatchText[] = "是否确认手工对账?";
inline constexpr char kAskJournalOffsetText[] = "是否确认银行日记账对冲?";
inline constexpr char kAskReleaseAutoText[] = "是否取消自动对账？";
inline constexpr char kNoAutoPairText[] = "没有符合条件的对账单记录。";
inline constexpr char kAskCancelReconText[] = "取消本次对账吗？";

enum class ReconList { Journal = 0, Statement = 1 };

// One row of a list as the window shows it, read from the table when it is
// asked for (the lists keep only each row's key and marks).
struct ReconRow {
    StatementKey key;  // account, currency, date (journal: FDate), order
    QDate settleDate;  // journal only
    QString settleCode, settleNo;
    Money debit, credit;  // statement: the amount on its side
    // Journal: its voucher (FGroup, FNum, FEntryID).  Statement: the voucher
    // link (FVGroup, FVNum, FVEntryID, FVPeriod).
    QString group;
    Value number, entry, period;
    Money balance;  // statement only
    QDate checkedDate;
    QString mark;         // "", "*", "**"
    QString storedMark;   // as loaded
    bool provisional = false;  // this window's automatic pair, not yet saved
    bool found = false;        // false: the row has left the table since loading
    // "凭证字号": group + "-" + number when the group is not blank.
    QString voucherText() const;
};

// The order of the two lists: a sorter's, or by default
// "FDate,FCyID,FSettleCode,FSettleNo".
struct ReconOrders {
    QString journal = QStringLiteral("FDate,FCyID,FSettleCode,FSettleNo");
    QString statement = QStringLiteral("FDate,FCyID,FSettleCode,FSettleNo");
};

struct AutoMatchSettings {
    // 结算日期相同: the line's date is the journal row's settlement date, or
    // the row's own date when it has none.
    bool sameSettleDate = true;
    bool withinDays = true;      // 日期 允许相差 N 天
    int days = 0;
    bool sameSettleCode = true;  // 结算方式相同
    bool sameSettleNo = true;    // 结算号相同
    QDate endDate;               // 截止日期
};

class BankReconciliation {
public:
    explicit BankReconciliation(Db& db);
    ~BankReconciliation();

    // Loads the two lists of the account (every currency and date): only the
    // unreconciled rows, or every row with includeReconciled.  This object's
    // provisional pairs show "*".
    Result<void> load(const QString& account, bool includeReconciled, const ReconOrders& orders);
    // Loads again with the last account, switch and orders.
    Result<void> reload();

    const QString& account() const { return m_account; }
    int rowCount(ReconList list) const { return int(m_slots[int(list)].size()); }
    // The row (0-based) read from its table now, with its mark in the list.
    ReconRow row(ReconList list, int row) const;
    // The row's mark in the list: "", "*" or "**".
    QString mark(ReconList list, int row) const;
    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

    // A double click on a data row (0-based).
    enum class Toggle { Nothing, Done, AskReleaseAuto };
    Toggle toggle(ReconList list, int row);
    // After Yes to kAskReleaseAutoText: the row's "*" is cleared (a
    // provisional pair of this window is dropped on this side only).
    void releaseAuto(ReconList list, int row);

    // The checks of 手工对账 before its question.
    struct ManualCheck {
        enum class Kind { Nothing, Refused, Ask };
        Kind kind = Kind::Nothing;
        QString message;
    };
    ManualCheck checkManual() const;
    // Writes the "**" rows reconciled (one transaction) and reloads; the
    // lists' other changed marks stay.  On a vanished row returns its
    // message with nothing written.  The net amounts are not checked here
    // (checkManual() does that for 手工对账): the save offered on a change
    // of account confirms whatever is marked, so that every line reconciled
    // by hand gets its period and voucher link.
    struct Confirmed {
        bool ok = false;
        QString message;  // the vanished row's message
    };
    Result<Confirmed> confirmManual(const QDate& checkDate);

    // The automatic match; the number of pairs made.
    Result<int> autoMatch(const AutoMatchSettings& s);
    static QString autoMatchText(int pairs);

    // Erasing marks in the lists.
    void eraseByDate(const QDate& from, const QDate& to);
    void eraseSelected(const std::set<int>& journalRows, const std::set<int>& statementRows);

    // Makes this object's provisional pairs (of every account loaded since
    // the last save) final and writes every changed mark of the lists, in
    // one transaction.  A pair is made final only
    // while both of its rows are still open (a side released on its own is
    // written alone); a row reconciled or deleted elsewhere is left alone.
    Result<void> save(const QDate& checkDate);
    // Drops the provisional pairs and the marks not saved.
    void cancel();
    // The rows of this object's provisional pairs (each side counts).
    int provisionalCount() const;

    // A row's key as the lists hold it: the day, the order number within it
    // and the currency (an index into the currencies met while loading); the
    // account is the loaded one.
    struct RowKey {
        std::int32_t day = 0;  // Julian day; INT32_MIN for a row without date
        std::int32_t order = 0;
        std::uint16_t currency = 0;
        friend bool operator<(const RowKey& a, const RowKey& b) {
            return std::tie(a.currency, a.day, a.order) < std::tie(b.currency, b.day, b.order);
        }
        friend bool operator==(const RowKey& a, const RowKey& b) {
            return a.day == b.day && a.order == b.order && a.currency == b.currency;
        }
    };

private:
    // One list row: its key and marks in twelve bytes (the key's fields
    // inline, so that the marks fill what would be its padding).
    enum Mark : std::uint8_t { kNone = 0, kAuto = 1, kManual = 2 };
    struct Slot {
        std::int32_t day = 0;
        std::int32_t order = 0;
        std::uint16_t currency = 0;
        std::uint8_t mark = kNone;  // in the list
        std::uint8_t stored : 2 = kNone;  // as loaded
        std::uint8_t provisional : 1 = 0;  // one side of a pair in m_pairs
        RowKey key() const { return {day, order, currency}; }
    };
    // A provisional pair of this window in 24 bytes: the whole key of each
    // row (the account and the currencies as indexes into the texts met
    // while loading), so that it stays the pair of its own account whatever
    // account is loaded later; each side is held until it is released on
    // its own.
    struct Pair {
        std::int32_t journalDay, journalOrder, lineDay, lineOrder;
        std::uint16_t account, journalCurrency, lineCurrency;
        bool journalHeld = true, lineHeld = true;
        Pair(std::uint16_t a, const RowKey& j, const RowKey& l)
            : journalDay(j.day), journalOrder(j.order), lineDay(l.day), lineOrder(l.order), account(a),
              journalCurrency(j.currency), lineCurrency(l.currency) {}
        RowKey side(ReconList list) const {
            return list == ReconList::Journal ? RowKey{journalDay, journalOrder, journalCurrency}
                                              : RowKey{lineDay, lineOrder, lineCurrency};
        }
        bool& held(ReconList list) { return list == ReconList::Journal ? journalHeld : lineHeld; }
        bool held(ReconList list) const { return list == ReconList::Journal ? journalHeld : lineHeld; }
    };

    Result<void> loadList(ReconList list);
    // A list row's mark, remembered while it differs from the stored one.
    void setMark(ReconList list, Slot& slot, std::uint8_t mark);
    std::uint16_t accountIndex(const QString& account);
    // A row of the given account (an index into m_accounts).
    StatementKey keyOf(std::uint16_t account, const RowKey& k) const;
    std::vector<Value> keyParams(std::uint16_t account, const RowKey& k) const;
    std::uint16_t currencyIndex(const QString& currency);
    StatementKey keyOf(const RowKey& k) const { return keyOf(m_accountIndex, k); }
    std::vector<Value> keyParams(const RowKey& k) const { return keyParams(m_accountIndex, k); }
    Query* reader(ReconList list) const;
    void releaseSides(ReconList list, std::vector<RowKey> keys);

    Db& m_db;
    QString m_account;
    bool m_include = false;
    ReconOrders m_orders;
    std::uint16_t m_accountIndex = 0;  // m_account in m_accounts
    // The account and currency texts met while loading; never shrinks, so
    // that a pair's indexes keep their meaning.
    std::vector<QString> m_accounts;
    std::vector<QString> m_currencies;
    std::vector<Slot> m_slots[2];
    std::deque<Pair> m_pairs;  // grows without copying itself
    // The marks of the loaded account's rows that differ from the stored
    // ones and are not yet saved, by row key.
    std::map<RowKey, std::uint8_t> m_pending[2];
    mutable std::unique_ptr<Query> m_readers[2];
    bool m_modified = false;
};

}  // namespace qb::cashier
