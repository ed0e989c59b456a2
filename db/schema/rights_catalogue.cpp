/*
 * Holds the rights catalogue and the log function names as built-in lists and brings the rows of
 * an open database into line with them. SyncRightsCatalogue is the main path: it adds missing
 * function names, corrects the report right names, then compares the stored catalogue with the
 * built-in one and rewrites it only when they differ. Rights that are new to the database are then
 * granted to the users whose role has bit 1. Other code adds its function names to a shared list
 * through RegisterLogFunctionNames, which must happen before the sync for those names to reach
 * GLFunction.
 */
#include "db/schema/rights_catalogue.h"

#include "db/db_utils.h"
#include "platform/sql/db.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <tuple>

namespace qb::db {

namespace {

// Each catalogue query here filters on this number, so rows stored under another FMainVersion are
// neither compared nor deleted. Raising it would make the stored catalogue look empty, and every
// right would then count as new and be granted again.
constexpr int kMainVersion = 1;

// Every object a command checks, in the order the rights dialog lists them.
const std::vector<CatalogueObject> kObjects = {
    {0, 1, "凭证", "凭证录入、审核、过账与打印"},
    {0, 2, "期末处理", "结账与期末凭证"},
    {0, 3, "科目预警", "预警查询"},
    {1, 0, "工资", "工资项目、数据与费用分配"},
    {2, 0, "固定资产", "卡片与变动资料"},
    {3, 0, "往来与合同", "往来核销、对账单与合同"},
    {4, 0, "出纳", "现金与银行日记账、对账与支票"},
    {90, 0, "系统", "账套管理"},
    {110, 1, "总账", "总分类账"},
    {110, 2, "数量金额总账", "数量金额总账"},
    {110, 3, "核算项目总账", "核算项目总账"},
    {110, 4, "明细账", "明细分类账"},
    {110, 5, "数量金额明细账", "数量金额明细账"},
    {110, 6, "多栏账", "多栏式明细账"},
    {110, 7, "凭证汇总表", "凭证汇总表"},
    {110, 8, "日报表", "科目日报表"},
    {110, 9, "试算平衡表", "试算平衡表"},
    {110, 10, "科目余额表", "科目余额表"},
    {110, 11, "核算项目余额表", "核算项目余额表"},
    {110, 12, "核算项目明细表", "核算项目明细表"},
    {110, 13, "调汇历史记录", "期末调汇历史记录"},
    {110, 14, "对方科目汇总表", "按对方科目汇总"},
    {111, 0, "工资报表", "工资报表"},
    {112, 0, "固定资产报表", "固定资产报表"},
    {113, 1, "账龄分析", "往来账龄分析"},
    {113, 2, "合同明细表", "合同报表"},
    {113, 3, "合同统计表", "合同报表"},
    {113, 4, "合同汇总表", "合同报表"},
    {114, 0, "出纳报表", "资金报表与银行存款余额调节表"},
    {115, 1, "资产负债表", "标准报表"},
    {115, 2, "损益表", "标准报表"},
    {115, 3, "自定义报表", "自定义报表"},
    {115, 4, "资产负债分析", "财务分析"},
    {115, 5, "财务指标", "财务分析"},
    {115, 6, "损益分析", "财务分析"},
    {115, 7, "自定义分析表", "财务分析"},
};

// The access types.  The rights the old catalogue named keep their old
// positions; the rest came with the current model.
const std::vector<CatalogueRight> kRights = [] {
    // Each row gives object type, object, mask, name and, where there is one, the old position.
    // The masks are single bits that must be unique within an object, since GLUserAccess stores
    // them as the grant. Row order counts as well: FIndex is derived from it, so a row put in the
    // middle shifts the index of the later rows of that object.
    std::vector<CatalogueRight> r = {
        {0, 1, 2, "查看"},
        {0, 1, 4, "新增", 0},
        {0, 1, 8, "修改"},
        {0, 1, 16, "删除"},
        {0, 1, 32, "审核", 1},
        {0, 1, 64, "凭证检查"},
        {0, 1, 128, "过账", 2},
        {0, 1, 256, "打印"},
        {0, 1, 512, "冲销"},
        {0, 1, 1024, "修改他人凭证", 57},
        {0, 2, 2, "结账"},
        {0, 2, 4, "自动转账"},
        {0, 2, 8, "结转损益"},
        {0, 2, 16, "期末调汇"},
        {0, 3, 2, "预警查询"},
        {1, 0, 2, "工资项目"},
        {1, 0, 4, "工资数据录入"},
        {1, 0, 8, "费用分配"},
        {2, 0, 2, "查看"},
        {2, 0, 4, "增加"},
        {2, 0, 8, "修改"},
        {2, 0, 16, "删除"},
        {2, 0, 32, "审核"},
        {2, 0, 256, "打印"},
        {2, 0, 512, "减少"},
        {2, 0, 1024, "其他变动"},
        {2, 0, 2048, "工作量输入"},
        {2, 0, 4096, "计提折旧"},
        {2, 0, 16384, "修改折旧方法"},
        {3, 0, 2, "合同类别"},
        {3, 0, 4, "新增合同"},
        {3, 0, 8, "审核合同"},
        {3, 0, 16, "查询合同"},
        {3, 0, 32, "结束合同"},
        {3, 0, 64, "往来核销"},
        {3, 0, 128, "往来对账单"},
        {4, 0, 2, "出纳初始数据"},
        {4, 0, 4, "现金日记账", 61},
        {4, 0, 8, "修改现金日记账"},
        {4, 0, 16, "现金盘点"},
        {4, 0, 32, "银行日记账"},
        {4, 0, 64, "修改银行日记账"},
        {4, 0, 128, "银行对账单"},
        {4, 0, 256, "银行对账", 62},
        {4, 0, 512, "出纳结账"},
        {4, 0, 1024, "支票管理"},
        {4, 0, 2048, "引入日记账"},
        {90, 0, 1, "登录", -999},
        {90, 0, 2, "凭证字"},
        {90, 0, 4, "基础资料"},
        {90, 0, 64, "摘要库"},
        {90, 0, 128, "账套选项"},
        {90, 0, 256, "上机日志"},
        {90, 0, 1024, "仓库"},
    };
    // Every book opens with 2 and prints and exports with 256.
    for (int book = 1; book <= 14; ++book) {
        // Of the fourteen books only number 4 had a right in the old catalogue, at position 3; the
        // others get kNoOldRight. The loop bounds must follow the objects of type 110 in kObjects.
        r.push_back({110, book, 2, "查询", book == 4 ? 3 : kNoOldRight});
        r.push_back({110, book, 256, "打印"});
    }
    r.push_back({111, 0, 2, "查询"});
    r.push_back({111, 0, 256, "打印"});
    r.push_back({112, 0, 2, "查询"});
    r.push_back({112, 0, 256, "打印"});
    // Covers objects 1 to 4 of type 113, so a further report there needs both a row in kObjects
    // and a higher bound here.
    for (int report = 1; report <= 4; ++report) {
        r.push_back({113, report, 2, "查询"});
        r.push_back({113, report, 256, "打印"});
    }
    r.push_back({114, 0, 2, "查询"});
    r.push_back({114, 0, 256, "打印"});
    r.push_back({115, 1, 2, "查询", -1});
    r.push_back({115, 2, 2, "查询", -2});
    r.push_back({115, 3, 4, "新建"});
    r.push_back({115, 4, 8, "设计"});
    r.push_back({115, 4, 256, "打印"});
    r.push_back({115, 5, 256, "打印"});
    r.push_back({115, 6, 8, "设计"});
    r.push_back({115, 6, 256, "打印"});
    r.push_back({115, 7, 4, "新建"});
    // The analysis launchers open with 2.
    for (int object : {4, 5, 6, 7})
        r.push_back({115, object, 2, "查询"});
    // Rights appended last get the last index of their object. For object 4 of type 115 design is
    // 0, print 1 and view 2, so moving the view loop further up would renumber stored rows.
    return r;
}();

// The function ids the administration and base-data windows log.  The names
// of the user and group commands are the titles of their own dialogs.
const std::vector<LogFunctionName> kAdminLogFunctions = {
    {"A003", "修复账套"},
    {"A009", "查看上机日志"},
    {"D002001", "修改密码"},
    {"D002002", "增加用户组"},
    {"D002003", "修改用户组名"},
    {"D002004", "删除用户组"},
    {"D002005", "增加用户"},
    {"D002006", "修改用户所属组别"},
    {"D002007", "删除用户"},
    {"D002008", "用户授权"},
    {"D003002", "增加会计科目"},
    {"D003003", "修改会计科目"},
    {"D003004", "删除会计科目"},
    {"D004001", "增加核算项目"},
    {"D004002", "修改核算项目"},
    {"D004003", "删除核算项目"},
    {"D004004", "增加核算类别"},
    {"D004005", "修改核算类别"},
    {"D004006", "删除核算类别"},
    {"D005001", "增加币别"},
    {"D005002", "修改币别"},
    {"D005003", "删除币别"},
    {"D006001", "增加职员类别"},
    {"D006002", "修改职员类别"},
    {"D006003", "删除职员类别"},
    {"D006004", "增加文化程度"},
    {"D006005", "修改文化程度"},
    {"D006006", "删除文化程度"},
    {"D006007", "增加职务"},
    {"D006008", "修改职务"},
    {"D006009", "删除职务"},
};

// A catalogue row as stored: the index is the access type's place within
// its object, in catalogue order.
struct TypeRow {
    // The field order is relied on by the brace lists that build rows in ourTypeRows and
    // storedTypeRows.
    std::int32_t objectType, object, index, mask;
    QString name;
    std::int32_t oldIndex;
    // Compares all six fields, so a changed name or old position is enough to make the sync
    // rewrite the catalogue.
    bool operator==(const TypeRow&) const = default;
};

// Turns the built-in rights into rows as the table stores them, still in catalogue order. The
// index must be worked out before any sorting, because it depends on that order.
std::vector<TypeRow> ourTypeRows() {
    std::vector<TypeRow> rows;
    for (const CatalogueRight& r : kRights) {
        int index = 0;
        // Counts the rows already made for the same object, each match adding 1. The right 0/1/8
        // follows 0/1/2 and 0/1/4 and so gets index 2, while 0/2/2 starts again at 0.
        for (const TypeRow& t : rows)
            index += t.objectType == r.objectType && t.object == r.object;
        rows.push_back({r.objectType, r.object, index, r.mask, QString::fromUtf8(r.name), r.oldIndex});
    }
    return rows;
}

// Reads the stored rights sorted by object type, object and index. The sync compares the lists
// position by position, so this order must stay the same as the sort applied there to the built-in
// rows.
Result<std::vector<TypeRow>> storedTypeRows(Db& db) {
    auto q = db.prepare(QStringLiteral("SELECT FObjectTypeID, FObjectID, FIndex, FAccessMask, FName, FOldRightIndex "
                                       "FROM GLAccessType WHERE FMainVersion = ? "
                                       "ORDER BY FObjectTypeID, FObjectID, FIndex"));
    if (!q)
        return q.error();
    // Parameters are numbered from 1, while the columns read below are numbered from 0.
    q->bind(1, kMainVersion);
    std::vector<TypeRow> rows;
    auto walked = q->forEach([&] {
        rows.push_back({std::int32_t(q->getInt(0)), std::int32_t(q->getInt(1)), std::int32_t(q->getInt(2)),
                        std::int32_t(q->getInt(3)), q->getText(4), std::int32_t(q->getInt(5))});
    });
    if (!walked)
        return walked.error();
    return rows;
}

// Reduces each stored object to a text such as "0/1/凭证" for comparison. The description is not
// part of it, so a change to a description alone does not start a rewrite.
Result<QStringList> storedObjectRows(Db& db) {
    auto q = db.prepare(QStringLiteral("SELECT FObjectTypeID, FObjectID, FName FROM GLAccessObject "
                                       "WHERE FMainVersion = ? ORDER BY FObjectTypeID, FObjectID"));
    if (!q)
        return q.error();
    q->bind(1, kMainVersion);
    QStringList rows;
    auto walked = q->forEach([&] {
        rows << QStringLiteral("%1/%2/%3").arg(q->getInt(0)).arg(q->getInt(1)).arg(q->getText(2));
    });
    if (!walked)
        return walked.error();
    return rows;
}

// Builds the same texts as storedObjectRows from the built-in list. It sorts pointers, since
// kObjects keeps the order of the rights dialog and must not be rearranged.
QStringList ourObjectRows() {
    std::vector<const CatalogueObject*> sorted;
    for (const CatalogueObject& o : kObjects)
        sorted.push_back(&o);
    std::sort(sorted.begin(), sorted.end(), [](const CatalogueObject* a, const CatalogueObject* b) {
        return std::tie(a->objectType, a->object) < std::tie(b->objectType, b->object);
    });
    QStringList rows;
    for (const CatalogueObject* o : sorted)
        rows << QStringLiteral("%1/%2/%3").arg(o->objectType).arg(o->object).arg(QString::fromUtf8(o->name));
    return rows;
}

// Drops the count that a statement returns and keeps only success or the error.
Result<void> ok(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

// Identifies a right by type, object and mask, as GLUserAccess does. Name and index are left out
// on purpose: a right that is renamed or moved keeps its key, for example "0/1/4", and is not
// taken for a new one.
QSet<QString> tripleKeys(const std::vector<TypeRow>& rows) {
    QSet<QString> keys;
    for (const TypeRow& t : rows)
        keys.insert(QStringLiteral("%1/%2/%3").arg(t.objectType).arg(t.object).arg(t.mask));
    return keys;
}

}  // namespace

const std::vector<CatalogueObject>& CatalogueObjects() {
    return kObjects;
}

const std::vector<CatalogueRight>& CatalogueRights() {
    return kRights;
}

const std::vector<LogFunctionName>& AdminLogFunctions() {
    return kAdminLogFunctions;
}

namespace {

// The list lives inside the function so that it is constructed on first use, even when a
// registration runs during the static initialisation of another source file.
std::vector<LogFunctionName>& Registered() {
    static std::vector<LogFunctionName> names;
    return names;
}

}  // namespace

// Adds names to the shared list and skips an id that is already registered, whatever its case, so
// the first name given for an id stays. Ids that also occur in the built-in list are accepted here
// and sorted out in EnsureAdminLogFunctions.
void RegisterLogFunctionNames(std::initializer_list<LogFunctionName> names) {
    std::vector<LogFunctionName>& all = Registered();
    for (const LogFunctionName& n : names) {
        const QString id = QString::fromLatin1(n.id);
        const bool known = std::any_of(all.begin(), all.end(), [&](const LogFunctionName& f) {
            return id.compare(QLatin1String(f.id), Qt::CaseInsensitive) == 0;
        });
        if (!known)
            all.push_back(n);
    }
}

// Returns the live list, not a copy. A later registration can move its elements, so do not keep
// pointers to them across one.
const std::vector<LogFunctionName>& RegisteredLogFunctionNames() {
    return Registered();
}

// Inserts the function ids that GLFunction lacks and leaves existing rows alone, even if their
// name differs from the one in the lists. Without the table it succeeds and does nothing.
Result<void> EnsureAdminLogFunctions(Db& db) {
    if (!db.tableExists(QStringLiteral("GLFunction")))
        return {};
    auto q = db.prepare(QStringLiteral("SELECT FFunctionID FROM GLFunction"));
    if (!q)
        return q.error();
    // Ids are held in upper case because the key of GLFunction ignores case: "a003" in the table
    // must count as A003, or the insert would break the primary key.
    QSet<QString> held;
    if (auto walked = q->forEach([&] { held.insert(q->getText(0).toUpper()); }); !walked)
        return walked.error();
    std::vector<const LogFunctionName*> missing;
    // The order decides which name is used when an id stands in several lists: the administration
    // names come first, then the registered ones, then those of ProgramLogFunctions.
    const std::vector<LogFunctionName>* const lists[] = {&kAdminLogFunctions, &Registered(), &ProgramLogFunctions()};
    for (const std::vector<LogFunctionName>* list : lists) {
        for (const LogFunctionName& f : *list) {
            const QString id = QString::fromLatin1(f.id).toUpper();
            if (!held.contains(id)) {
                // Marking the id at once keeps a repeat in a later list from being queued a second
                // time.
                held.insert(id);
                missing.push_back(&f);
            }
        }
    }
    // Leaves before the transaction is opened, so a database that has all the names is only read.
    if (missing.empty())
        return {};
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto insert = db.prepare(QStringLiteral("INSERT INTO GLFunction (FFunctionID, FFunctionName) VALUES (?, ?)"));
    if (!insert)
        return insert.error();
    for (const LogFunctionName* f : missing) {
        // SQLite does not accept new values on a statement that has run until it is reset.
        insert->reset();
        insert->bindAll({QString::fromLatin1(f->id), QString::fromUtf8(f->name)});
        if (auto r = insert->exec(); !r)
            return r.error();
    }
    return tx.commit();
}

// Writes the whole built-in catalogue with plain inserts, so the tables must hold no rows of
// kMainVersion, or the primary key refuses them. It opens no transaction itself;
// SyncRightsCatalogue calls it inside its own, after deleting the old rows.
Result<void> SeedRightsCatalogue(Db& db) {
    auto obj = db.prepare(QStringLiteral("INSERT INTO GLAccessObject (FMainVersion, FObjectTypeID, FObjectID, "
                                         "FName, FDescription) VALUES (?, ?, ?, ?, ?)"));
    if (!obj)
        return obj.error();
    for (const CatalogueObject& o : kObjects) {
        obj->reset();
        obj->bindAll({kMainVersion, o.objectType, o.object, QString::fromUtf8(o.name),
                      QString::fromUtf8(o.description)});
        if (auto r = obj->exec(); !r)
            return r.error();
    }
    auto type = db.prepare(QStringLiteral("INSERT INTO GLAccessType (FMainVersion, FObjectTypeID, FObjectID, "
                                          "FIndex, FAccessMask, FAccessUse, FName, FDescription, FOldRightIndex) "
                                          "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"));
    if (!type)
        return type.error();
    for (const TypeRow& t : ourTypeRows()) {
        type->reset();
        // The name is bound twice because it also fills FDescription; FAccessUse is the fixed 1 in
        // the statement.
        type->bindAll({kMainVersion, t.objectType, t.object, t.index, t.mask, t.name, t.name, t.oldIndex});
        if (auto r = type->exec(); !r)
            return r.error();
    }
    return {};
}

namespace {

// The names of the report rights by their bits (1 view, 2 print, 4 modify,
// 8 delete); sets made by earlier builds carried 2, 4 and 8 in another order.
Result<void> syncReportRightNames(Db& db) {
    if (!db.tableExists(QStringLiteral("GLAccessTypeRpt")))
        return {};
    const std::pair<int, const char*> names[] = {{1, "查看"}, {2, "打印"}, {4, "修改"}, {8, "删除"}};
    for (const auto& [id, name] : names) {
        // Each bit is looked up by its id, so rows with other ids are never touched.
        auto stored = db.scalar(QStringLiteral("SELECT FRightName FROM GLAccessTypeRpt WHERE FRightID = ?"), {id});
        if (!stored)
            return stored.error();
        if (stored->isMissing()) {
            if (auto r = db.exec(QStringLiteral("INSERT INTO GLAccessTypeRpt (FRightID, FRightName, FRightUse) "
                                                "VALUES (?, ?, 1)"),
                                 {id, QString::fromUtf8(name)});
                !r)
                return r.error();
        } else if (stored->toText().trimmed() != QString::fromUtf8(name)) {
            // Reached only when the trimmed text differs, so padding alone causes no write. Only
            // the name is replaced; FRightUse keeps its stored value.
            if (auto r = db.exec(QStringLiteral("UPDATE GLAccessTypeRpt SET FRightName = ? WHERE FRightID = ?"),
                                 {QString::fromUtf8(name), id});
                !r)
                return r.error();
        }
    }
    return {};
}

}  // namespace

// Can be called on each opening: once the stored rows match, it writes nothing. When the catalogue
// differs, deletion, reseeding and grants share one transaction, while the two name steps before
// it stand apart and also serve files that have no rights tables yet.
Result<void> SyncRightsCatalogue(Db& db) {
    if (auto r = EnsureAdminLogFunctions(db); !r)
        return r;
    if (auto r = syncReportRightNames(db); !r)
        return r;
    for (const char* table : {"GLAccessObject", "GLAccessType", "GLUserAccess"}) {
        if (!db.tableExists(QString::fromLatin1(table)))
            return {};  // the upgrade makes the rights tables; nothing to bring up yet
    }
    auto types = storedTypeRows(db);
    if (!types)
        return types.error();
    auto objects = storedObjectRows(db);
    if (!objects)
        return objects.error();
    // Catalogue order is not numeric order: 115/4/2 is appended after 115/7/4. Sorting brings the
    // rows into the order of the stored query so that the comparison below can work.
    std::vector<TypeRow> ours = ourTypeRows();
    std::sort(ours.begin(), ours.end(), [](const TypeRow& a, const TypeRow& b) {
        return std::tie(a.objectType, a.object, a.index) < std::tie(b.objectType, b.object, b.index);
    });
    if (*types == ours && *objects == ourObjectRows())
        return {};

    // Must be taken from the rows read before the deletion, as it is the only record of which
    // rights the database already knew.
    const QSet<QString> before = tripleKeys(*types);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // GLUserAccess is not in this list, so the grants users already have outlive the rewrite.
    for (const char* table : {"GLAccessObject", "GLAccessType"}) {
        if (auto r = ok(db.exec(QStringLiteral("DELETE FROM %1 WHERE FMainVersion = ?").arg(QLatin1String(table)),
                                {kMainVersion}));
            !r)
            return r;
    }
    if (auto r = SeedRightsCatalogue(db); !r)
        return r;
    PruneAccessCatalogue(db);

    // Without a user table there is nobody to grant to, but the new catalogue is still committed.
    if (!db.tableExists(QStringLiteral("SysUsers")))
        return tx.commit();
    // Reads the table again instead of using the built-in rows, so that grants follow what is
    // stored after PruneAccessCatalogue has run.
    auto after = storedTypeRows(db);
    if (!after)
        return after.error();
    // Adds one row per user whose FRole has bit 1 set: roles 1 and 3 qualify, role 2 does not.
    // Users with a null or empty FbinPID are passed over, as that value is the key of the grant.
    // OR IGNORE skips a grant the user already holds.
    auto grant = db.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO GLUserAccess (FBinUser, FObjectTypeID, FObjectID, FAccessMask) "
        "SELECT FbinPID, ?, ?, ? FROM SysUsers WHERE (FRole & 1) <> 0 AND length(FbinPID) > 0"));
    if (!grant)
        return grant.error();
    for (const TypeRow& t : *after) {
        // Rights known before the rewrite are skipped, so one that was taken away from such a user
        // does not come back. The text must have the same form as in tripleKeys.
        if (before.contains(QStringLiteral("%1/%2/%3").arg(t.objectType).arg(t.object).arg(t.mask)))
            continue;
        grant->reset();
        grant->bindAll({t.objectType, t.object, t.mask});
        if (auto r = grant->exec(); !r)
            return r.error();
    }
    return tx.commit();
}

}  // namespace qb::db
