#pragma once
// The named functions of the report language that read account data:
// RPTDATE (figures between two dates), MATCHCHR (figures over codes that
// fit a pattern) and PA to PT (properties of items).  Each takes the
// function's arguments as one comma-separated text and answers in the
// number, or in the text: a property text, or a refusal beginning with "#"
// (the number then left as it came).  Codes, names, dates and patterns
// only ever reach SQL as bound values.

#include <QString>

namespace qb {
class Db;
}

namespace qb::reports {

// RPTDATE(accounts, class, items, date[:date], [$currency][.type][@period]).
void RequestAcctDataByDate(Db& db, int reportPeriod, const QString& params, double& number, QString& text);

// MATCHCHR(accounts, class, items, [$currency][.type][@period]); "#" in an
// account or item code stands for one digit.
void RequestAcctDataByMatchChr(Db& db, int reportPeriod, const QString& params, double& number, QString& text);

// PA .. PT(accounts, class, items): property 1 .. 20 of the items, from the
// class's own table.  Texts and dates (YYYY-MM-DD) are joined by single
// blanks onto the text, numbers added to the number.  `name` is compared as
// passed, letter case counting.
void RequestItemProperty(Db& db, const QString& name, const QString& params, double& number, QString& text);

// The answer of a named function whose reads failed (a locked or damaged
// set): never a partial sum.
inline constexpr char kReadFailedText[] = "#读取数据出错";

namespace FunctionText {
// RPTDATE
inline constexpr char NoDate[] = "#按时间段取数要有日期参数";
inline constexpr char BadPeriod[] = "#期间错";
inline constexpr char NoAccount[] = "#科目不存在";
inline constexpr char NoItemsKept[] = "#科目未下设核算项目";
inline constexpr char BadClass[] = "#核算项目类别非法";
inline constexpr char ClassNotKept[] = "#科目与核算项目类别不对应";
inline constexpr char BadItem[] = "#核算项目代码非法";
inline constexpr char ClassWithoutItems[] = "#无对应的核算项目类别";
inline constexpr char BadDate[] = "#日期错";
inline constexpr char DateBudget[] = "#按日期(段)不能取科目预算数！";
inline constexpr char DatePnl[] = "#按日期(段)不能取损益科目实际发生额！";
inline constexpr char DateBasePnl[] = "#按日期(段)不能取折合本位币损益科目实际发生额！";
inline constexpr char DatePnlYtd[] = "#按日期(段)不能取损益科目实际累计发生额！";
inline constexpr char DateBasePnlYtd[] = "#按日期(段)不能取折合本位币损益科目实际累计发生额！";
inline constexpr char DateQtyYtd[] = "#日期段取数不能求本年累计";
inline constexpr char YtdOverDates[] = "#求本年累计不能跨日期";
// MATCHCHR
inline constexpr char NoWildcard[] = "#请设置通配符（“#”）";
inline constexpr char BadAccountPattern[] = "#科目错";
inline constexpr char AccountPatternRange[] = "#通配符取数不允许有科目起止范围！";
inline constexpr char MatchNoItemsKept[] = "#科目没有核算项目";
inline constexpr char MatchBadClass[] = "#核算项目类别错";
inline constexpr char BadItemPattern[] = "#核算项目错";
inline constexpr char ItemPatternRange[] = "#通配符取数核算项目不允许有起止范围！";
inline constexpr char NoItemMatches[] = "#核算项目匹配数为0";
inline constexpr char NoAccountMatches[] = "#科目匹配数为0";
// PA .. PT
inline constexpr char BadFunction[] = "#函数定义错误";
inline constexpr char PropertyNeedsItems[] = "#取核算项目属性值要求有相应的核算项目";
inline constexpr char PropertyOutOfRange[] = "#核算项目属性值超出范围";
}  // namespace FunctionText

}  // namespace qb::reports
