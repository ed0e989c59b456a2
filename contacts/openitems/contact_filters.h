#pragma once
// The rules of the contact filter dialogs, apart from their widgets: the
// checks of OK, the year a statement's closing date selects, and switching
// the open account set to the same company's set of another year.

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::contacts {

// The statement filter's OK: an empty account is accepted (every contact
// account), a parent account too; a detail account must follow open items.
// Empty when accepted, else the message.
QString CheckStatementAccount(Db& db, const QString& acct);

// The due-item filter's OK, checks in order; the refusal names the control
// to focus.
struct DueFilterRefusal {
    enum Focus { Account, Class, Item };
    QString message;
    Focus focus = Account;
};
// `classId` is the chosen class entry's id, 0 when none is chosen.
std::optional<DueFilterRefusal> CheckDueFilter(Db& db, const QString& acct, std::int32_t classId,
                                               const QString& item);

// The fiscal year a closing date selects: the open year when the date falls
// within it (free periods: when its period is at or after the current one),
// else the calendar year of the date.
int SelectedYearOfDate(Db& db, const QDate& date);

inline constexpr char kLaterYearText[] = "不能选择以后年度！";
inline constexpr char kWindowsOpenForYearText[] = "请先关闭其他窗口，再选择以前年度的截止日期。";

// Opens the account set of the same company (GLPref FAisNo) for the year, as
// found in the account-set register, as the open set.  Refused (false,
// with a message) when `otherWindowsOpen` says another document window is
// open: that window works on the set that would close under it.
bool OpenAccountSetOfYear(int year, const std::function<bool()>& otherWindowsOpen = {});

}  // namespace qb::contacts
