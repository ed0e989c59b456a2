#pragma once
// The change-document journal's list: which asset lines it shows (the
// unposted documents of every period, or the posted ones of one period,
// narrowed by the preparer right and the filter), read once per refresh,
// and the 32 cells of a line as the grid shows them.  A document is listed
// with all its lines as soon as one line meets the conditions; the lines of
// a document are adjacent.

#include "platform/money.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qb::assets {

inline constexpr char kFAJournalCaption[] = "固定资产变动资料";
inline constexpr char kFAJournalLayoutId[] = "FAJournal_Hidden";
inline constexpr int kFAJournalCols = 32;
// The two heading rows ("$" merges down, "+" merges across).
inline constexpr char kFAJournalHeading1[] =
    "|||审核$|过账$|制单$|日期$|变动方式$|变动号$|凭证字号$|固定资产代码$|固定资产名称$|摘要$|原值+|+|+|+||"
    "累计折旧+||累计减值准备+||预计净残值变化$|预计使用期间数$|变动后+|+|+|+|+|+|+||";
inline constexpr char kFAJournalHeading2[] =
    "|||||||||||||币别|汇率|原币金额|借方|贷方|借方|贷方|借方|贷方||/工作总量变化|折旧方法|固定资产类别|使用状态|"
    "使用部门|折旧费用科目代码|折旧费用科目名称|减值准备对方科目代码|减值准备对方科目名称|";
inline constexpr char kFAJournalBadQuery[] = "查询包含有不合理的条件，请重新设置查询条件！";

// One asset line of a change document (a row of FAVch).
struct JournalLine {
    int serial = 0;
    int period = 0;
    int type = 0;  // 0 addition, 10 reduction, 2 other change
    int typeNum = 0;
    QDate date;
    QString checker, poster, preparer;
    bool posted = false;
    std::optional<int> alterId;
    QString group;  // the document's voucher
    int num = 0;
    QString assetId;
    Money orgVal, accumDepr, accumDevalue, salvage;
    double life = 0;
    int deprMethod = 0, groupId = 0, status = 0;
};

struct JournalQuery {
    QString sql;
    Params params;
};

// The lines to list.  `viewPeriod` > 0: the posted documents of that
// period; otherwise the unposted ones of every period.  `preparer` and
// `filter` are bound conditions to append (each empty or beginning with
// " AND "/" And "), over the table FAVch.
JournalQuery BuildJournalQuery(int viewPeriod, const QString& preparerSql, const Params& preparerParams,
                               const QString& filterSql, const Params& filterParams);
// Runs it; an error when the database refuses the conditions.
Result<std::vector<JournalLine>> ReadJournalLines(Db& db, const JournalQuery& query);
// Whether line i is followed by a line of the same document.
bool ContinuesDocument(const std::vector<JournalLine>& lines, std::size_t i);

// Hands out the cells of a line.  Made once per refresh: it keeps its
// prepared look-ups and the names of the code tables.
class JournalRowTexts {
public:
    JournalRowTexts(Db& db, bool keepDecimals);
    ~JournalRowTexts();
    JournalRowTexts(const JournalRowTexts&) = delete;
    JournalRowTexts& operator=(const JournalRowTexts&) = delete;

    std::array<QString, kFAJournalCols> cells(const JournalLine& line);
    // The cells, each followed by the NUL separator.
    QString rowText(const JournalLine& line);

private:
    struct Lookups;
    QString amount(Money m) const;
    QString deptName(const QString& code);
    QString accountName(const QString& acct, int cls, const QString& item);
    Db& m_db;
    bool m_keepDecimals;
    QString m_assetAc, m_deprAc;
    QHash<int, QString> m_alterNames, m_groupNames;
    QHash<QString, QString> m_cyNames, m_deptNames, m_accountNames;
    std::unique_ptr<Lookups> m_q;
};

// The texts the grid shows for the codes of the after-change cells.
QString DepreciationMethodText(int method);
QString UseStatusText(int status);

}  // namespace qb::assets
