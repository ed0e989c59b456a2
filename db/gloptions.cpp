/*
 * Reads, writes and registers the named options kept as rows of GLOptions. Reading and storing
 * take two steps: the row's ValType is fetched first, kValueColumns turns it into a column and a
 * kind, and only that column is then read or updated. Both work on the current account set, while
 * registration uses the database its caller passes. Reading and adding keep their failures out of
 * the current error; storing leaves the error set and reports it.
 */
#include "db/gloptions.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/column_values.h"
#include "db/current_db.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::db {

namespace {

// Pairs a value column with the kind used to convert for it, so that storing through
// CoerceToColumn and reading through NormaliseColumnValue follow the same rule.
struct ValueColumn {
    const char* name;
    ColumnKind kind;
};

// The value column of each type code, 1 to 6.
constexpr ValueColumn kValueColumns[] = {
    {"LongNumVal", ColumnKind::Integer}, {"DoubleVal", ColumnKind::Double},
    {"YesNoVal", ColumnKind::YesNo},     {"CurrencyVal", ColumnKind::Money},
    {"DateTimeVal", ColumnKind::DateTime}, {"TextVal", ColumnKind::Text},
};

// Type 1 gives the first entry and type 6 the last; 0, 7 or a negative code gives nullptr, which
// callers must test. The bound 6 is written out, so it has to change together with the table.
const ValueColumn* valueColumn(std::int64_t type) {
    return type >= 1 && type <= 6 ? &kValueColumns[type - 1] : nullptr;
}

// Passed to CoerceToColumn for every kind. The width is fixed here, whereas SetPref takes it from
// the column's declaration.
constexpr int kTextValWidth = 255;

// The type code of the option, Empty when there is no such row (or no table).
Value optionType(Db& db, const QString& name) {
    // The name is bound as a parameter, so quotes in it cannot alter the statement. NOCASE folds
    // ASCII letters only.
    auto type = db.scalar(QStringLiteral("SELECT ValType FROM GLOptions WHERE OptionName = ? COLLATE NOCASE"),
                          {name});
    // A failed query and an absent row look the same to the caller. SetOption must tell them apart
    // and therefore runs this query itself.
    if (!type) return {};
    return *type;
}

// Gives the failing paths of SetOption one common ending. The cause must already be the current
// error, either from the failed statement or set just before the call.
bool failSetOption() {
    common::ReportError(QString::fromUtf8(kSetOptionErrorText));
    return false;
}

// The registry: the options a current account set carries and the value a
// newly added row receives.  GL_VchUseDetailObj is switched on again by every
// upgrade run, whatever its value.
constexpr OptionDef kDefaultOptions[] = {
    {"GL_AutoPost", 3, "0", "凭证保存后立即过账"},
    {"GL_DirtyAis", 3, "0", "是否是未采用事务机制年结失败后的账套"},
    {"GL_PrintAcctIdInVch", 1, "1", "是否在科目全名中显示科目代码"},
    {"GL_ShowNotSequenVchPostOpt", 1, "1", "在凭证过账时显示允许不连续凭证过账选项"},
    {"GL_VchNoExpNoSave", 1, "1", "凭证没有摘要不能保存"},
    {"GL_BefPntVchSave", 1, "1", "打印凭证前保存凭证"},
    {"GL_ShowVchBottom", 3, "1", "在录入和打印凭证时显示底部信息"},
    {"GL_VchCanMakeReceipt", 1, "0", "可以生成凭证收据"},
    {"GL_VchCanMakeReq", 1, "0", "可以生成凭证通知单"},
    {"GL_MtlObjSortInAcctName", 6, "1234", "在显示多核算科目全名时各项目的排序"},
    {"GL_VchPntUseShenZhenFmt", 1, "0", "凭证打印时使用深圳标准格式凭证"},
    {"GL_MasOverLongNumInLdg", 1, "1", "数字显示长度溢出时用符号#掩盖"},
    {"GL_TableOutside", 3, "0", "使用表外科目"},
    {"GL_TransferIsPlus", 3, "0", "结转损益产生凭证的金额保持为正数"},
    {"GL_AutoCalcVchEntPrice", 3, "1", "在录入凭证时自动计算分录的单价"},
    {"GL_AmtExistNotCalc", 3, "1", "在录入凭证时分录的金额存在则不重新计算"},
    {"GL_OnlyUnCheckMySelfVch", 3, "1", "只能销章本人审核的凭证"},
    {"GL_QtyNum", 1, "2", "显示数量小数点后的位数"},
    {"GL_PriceNum", 1, "2", "显示单价小数点后的位数"},
    {"GL_FaLdgCanViewMorePeriod", 3, "0", "可以跨期查询固定资产及累计折旧明细账"},
    {"GL_UseInputMobjForJZVch", 6, "NO", "机制凭证使用用户手手工修改录入的多核算项目信息"},
    {"GL_VchUseDetailObj", 3, "1", "输入凭证时不能够输入核算项目的非明细项目"},
    {"GL_EntrySortOnSubLdg", 1, "1", "明细账时分录的排列顺序"},
    {"GL_YearClosePassFA", 6, "NO", "年结时不处理固定资产数据"},
    {"GL_ShowZeroRecOnLdg", 3, "0", "在账簿中显示总发生额和余额都为零的记录"},
    {"GL_VouchWarningNegPrice", 1, "0", "数量金额核算自动计算出负数单价时预警"},
    {"GL_TRClosedCheck", 3, "0", "是否已进行年末轧账"},
    {"TR_AutoImpJnlRecOnEdit", 3, "0", "编辑出纳日记账记录时自动从账务引入数据"},
    {"TR_CanAutoImpJnlRecOnEdit", 3, "0", "在编辑出纳日记账记录时可以自动从账务引入数据"},
    {"TR_CanImpCashJnlFromVch", 3, "0", "可以从凭证引入现金日记账"},
    {"TR_CanImpBankJnlFromVch", 3, "0", "可以从凭证引入银行存款日记账"},
    {"TR_CheckTRJnlVchGroupNum", 3, "0", "检测出纳日记账记录凭证字号是否重复"},
    {"TR_OverWriteTrRecOnImp", 3, "0", "从凭证引入日记账时覆盖相同记录"},
    {"RPT_CheckRptRelation", 3, "1", "上报报表时检查勾稽关系"},
    {"RPT_CanSimulatePost", 3, "0", "在计算自定义报表时允许模拟过账"},
    {"SYS_KeyLock", 1, "0", "系统操作关键锁"},
    {"SYS_NotUseTransOnYearClose", 3, "0", "在年结时不采用事务机制"},
    {"SYS_AutoDeleteCustAfterYearClose", 3, "0", "年结后删除余额为零的往来单位"},
    {"SYS_HandleOnYearEndErr", 1, "1", "在年结发生错误时的处理方式:0中断1询问2忽略"},
    {"PA_PayNumKeepFloat", 3, "1", "工资报表中的工资金额精确到小数点后两位"},
    {"PA_JudegDeptLevel", 3, "1", "工资计算时区分职员所在部门的级别层次"},
    {"PA_DistrbAcctCanMutiCls", 3, "0", "费用分配科目代码可以是多核算科目"},
    {"SMT_CanInputTransBal", 3, "0", "可以手工输入初始往来业务本位币余额"},
    {"GL_ObjCanMLevel", 3, "0", "允许核算项目分级显示"},
    {"RPT_SubldgRowDistance", 1, "5", "明细账报表打印行数间隔线"},
    {"RPT_QtySubldgRowDistance", 1, "5", "数量明细账报表打印行数间隔线"},
    {"GL_AcctMutiCls", 3, "1", "科目允许设置为多核算"},
    {"RPT_MCLdgQtyShow", 3, "0", "多栏账中的数量信息是否显示"},
    {"MCLdgParam", 6, "111101", "多栏账中的数量信息是否显示"},
    {"ICPostingABS", 3, "0", "如果存货发出单价为负且无计划单价时，则发出单价取其绝对值"},
    {"ICCheckABS", 3, "0", "成本差异计算中如有存货期初数加本期收入数为负时，取其绝对值"},
    {"ICNoClose", 3, "0", "进销存模块未结帐，同期总帐不能结帐"},
    {"GL_MultiClsAccuAdjER", 3, "1", "对多核算项目进行精确调汇"},
    {"GL_PLQty", 3, "0", "允许损益类科目同时核算数量和外币（初始化结束后）"},
    {"PA_NeedReCalc", 3, "0", "需要ReCalc工资数据"},
    {"CheckBillPost", 3, "1", "单据过账前必须经过审核"},
    {"PeriodEndBack", 3, "1", "期末结账时强制备份"},
    {"ICModifyBillVch", 3, "0", "用户可以修改业务凭证"},
    {"FANoCalcDepr", 3, "0", "固定资产不计提折旧"},
    {"FA_UseDevalue", 3, "0", nullptr},
};

}  // namespace

// Converts the registry text by type code: "1" becomes the integer 1 for type 1 but true for type
// 3, and "NO" of type 6 stays text.
Value OptionDef::defaultValue() const {
    const QString text = QString::fromUtf8(defaultText);
    switch (type) {
    case OptionType::Long: return text.toLongLong();
    case OptionType::Double: return text.toDouble();
    // Every text other than "0" counts as true, an empty one included.
    case OptionType::YesNo: return text != QLatin1String("0");
    // Text that does not parse as an amount becomes a zero amount.
    case OptionType::Currency: return Money::parse(text).value_or(Money());
    // Dates come through here as plain text too; AddOption leaves their conversion to
    // CoerceToColumn.
    default: return text;
    }
}

Value GetOption(const QString& name) {
    if (name.isEmpty()) return {};
    Db* db = CurrentDb();
    if (!db) return {};
    // Stays in force until the function returns, so it covers both queries below.
    KeepCurrentError keep;
    const Value type = optionType(*db, name);
    if (type.isEmpty()) return {};
    // A ValType that is not a number is handled like a code out of range.
    const ValueColumn* col = type.isNumeric() ? valueColumn(type.toInt()) : nullptr;
    // Null instead of Empty lets a caller tell a row with an unusable type from a missing row.
    if (!col) return Value::null();
    // A column name cannot be a bound parameter, so it is put into the text; it comes from
    // kValueColumns, not from the caller.
    auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLOptions WHERE OptionName = ? COLLATE NOCASE")
                            .arg(QuoteColumn(QString::fromLatin1(col->name))),
                        {name});
    if (!v) return {};
    return NormaliseColumnValue(*v, col->kind);
}

bool SetOption(const QString& name, const Value& value) {
    Db* db = CurrentDb();
    if (!db) {
        SetCurrentError(Error::data(QStringLiteral("no account set is open")));
        return failSetOption();
    }
    auto type = db->scalar(QStringLiteral("SELECT ValType FROM GLOptions WHERE OptionName = ? COLLATE NOCASE"),
                           {name});
    if (!type) return failSetOption();  // no table, a lock
    // Nothing is reported here and the current error is not set, unlike the other ways to get
    // false.
    if (type->isEmpty()) return false;   // no such option
    const ValueColumn* col = type->isNumeric() ? valueColumn(type->toInt()) : nullptr;
    if (!col) return true;

    const QString column = QString::fromLatin1(col->name);
    // Conversion comes before the UPDATE, so a refused value never touches the row. For GL_QtyNum,
    // registered with type 1, the value must fit LongNumVal.
    const auto stored = CoerceToColumn(value, col->kind, kTextValWidth);
    if (!stored) {
        SetCurrentError(RefusedValueError(QStringLiteral("GLOptions"), column, value));
        return failSetOption();
    }
    // ValType and the other value columns stay as they are; only the column that GetOption will
    // read changes.
    auto updated = db->exec(QStringLiteral("UPDATE GLOptions SET %1 = ? WHERE OptionName = ? COLLATE NOCASE")
                                .arg(QuoteColumn(column)),
                            {*stored, name});
    if (!updated) return failSetOption();
    return true;
}

// The type is the caller's and is written to the row unchecked; the guard keeps every failure
// below out of the current error.
void AddOption(Db& db, const QString& name, int type, const Value& defaultValue, const QString& describe) {
    KeepCurrentError keep;
    auto present = db.scalar(QStringLiteral("SELECT 1 FROM GLOptions WHERE OptionName = ? COLLATE NOCASE"), {name});
    // A failed lookup also ends here: without a certain answer no row is added, which avoids a
    // second row of the same name.
    if (!present || !present->isEmpty()) return;

    const ValueColumn* col = valueColumn(type);
    Value stored = Value::null();
    if (col) {
        Value v = defaultValue;
        // The blank test applies to text only, so a numeric 0 or a false passes unchanged. The
        // choice of 0 or "" relies on the codes 1 to 4 being the numeric ones: a blank default of
        // type 4 becomes 0.
        if (v.isNull() || v.isEmpty() || (v.type() == Value::Type::Text && common::IsBlank(v)))
            v = type <= OptionType::Currency ? Value(0) : Value(QString());
        // An empty text is no date: the date column stays Null.
        stored = CoerceToColumn(v, col->kind, kTextValWidth).value_or(Value::null());
    }
    const Value description = describe.isEmpty() ? Value::null() : Value(describe);
    // With an unknown type code there is no column to name, so the second form leaves all value
    // columns to the table's own defaults.
    if (col) {
        (void)db.exec(QStringLiteral("INSERT INTO GLOptions (OptionName, ValType, %1, Describe) VALUES (?, ?, ?, ?)")
                          .arg(QuoteColumn(QString::fromLatin1(col->name))),
                      {name, type, stored, description});
    } else {
        (void)db.exec(QStringLiteral("INSERT INTO GLOptions (OptionName, ValType, Describe) VALUES (?, ?, ?)"),
                      {name, type, description});
    }
}

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const OptionDef> DefaultOptions() { return kDefaultOptions; }

// Can be run again at will, since AddOption skips names already present. One option failing does
// not stop those after it.
void RegisterDefaultOptions(Db& db) {
    for (const OptionDef& def : kDefaultOptions)
        AddOption(db, QString::fromLatin1(def.name), def.type, def.defaultValue(),
                  def.describe ? QString::fromUtf8(def.describe) : QString());
}

}  // namespace qb::db
