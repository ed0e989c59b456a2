#pragma once
// The texts the formula wizard (dlgReportGuide) writes, without its widgets:
// the value-type list, the year and period lists and their tokens, and each
// page's piece of formula.  The wizard only writes text; the sheet and the
// report answers give it its meaning.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace qb::reports::guide {

struct ValueTypeEntry {
    QString caption;
    QString code;
};
// The 52 entries: 32 value types ("期末余额" is index 7), then the twenty item
// properties "核算项目自定义属性1" .. "20" with the codes "PA" .. "PT".
const std::vector<ValueTypeEntry>& ValueTypeEntries();
inline constexpr int kClosingBalanceIndex = 7;
inline constexpr int kFirstPropertyIndex = 32;
inline constexpr int kDatePageTypes = 32;

inline constexpr char kThisYear[] = "本年";
inline constexpr char kThisPeriod[] = "本期";
// Ten years up to the current fiscal year, then "本年", "去年", "前年",
// "倒数第三年".
QStringList YearEntries(int currentYear);
// "1" .. the periods of the year, then "本期", "上一期", "倒数第二期", "倒数第三期".
QStringList PeriodEntries(int periods);
QString YearToken(const QString& entry);
QString PeriodToken(const QString& entry);
// Nothing for this year's this period; "@" and the period for another
// period of this year; "@(" year "," period ")" otherwise.
QString PeriodPart(const QString& yearEntry, const QString& periodEntry);

// The start code alone when the two are equal (letter case ignored), else
// start ":" end, as typed.
QString CodeRange(const QString& start, const QString& end);

// What the account pages hold.
struct AccountChoice {
    QString startAccount, endAccount;
    QString className;  // "" for "(无)"
    QString startItem, endItem;
    QString currency;   // "" when the last currency entry is chosen
    int typeIndex = kClosingBalanceIndex;
    QString yearEntry = QString::fromUtf8(kThisYear);
    QString periodEntry = QString::fromUtf8(kThisPeriod);
};

// "<1122|客户|001>$USD.JF@(-1,0)", or for an item property PA("1122","客户","001").
QString AccountPiece(const AccountChoice& c);
// "[资产负债表]!C12", or in the transfer mode RPT("资产负债表","C","12").
QString ReportCellPiece(const QString& report, const QString& cell, bool autoTrans);
// "SUM(A1:A9,C3)": the function's name is the first five characters of its
// list text, trimmed; blank parameters are left out.
QString FunctionPiece(const QString& functionEntry, const QStringList& params);
// RptDate("1122","客户","001","2004-1-1:2004-3-31","$USD.JF").
QString DatePiece(const AccountChoice& c, const QDate& start, const QDate& end);
// MATCHCHR("1122","客户","001","$USD.JF@(-1,0)").
QString MatchPiece(const AccountChoice& c);
// A date as the date functions read it: "yyyy-m-d", whatever the locale.
QString DateText(const QDate& date);
// What OK hands back: "=" in front unless blank or beginning with "="
// after leading blanks.
QString FormulaForOk(const QString& text);

inline constexpr char kNeedAccountText[] = "请输入至少一个会计科目!";
inline constexpr char kNeedItemText[] = "请输入至少一个核算项目!";
inline constexpr char kNeedCellText[] = "请输入报表单元名称!";
inline constexpr char kNeedParamText[] = "请输入至少一个参数!";

}  // namespace qb::reports::guide
