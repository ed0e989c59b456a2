/*
 * Gives the operation log readable names for settling open items and for viewing, setting up,
 * printing and exporting the aging analysis and the statement; both export ids lie outside their
 * report's run.
 */
#include "contacts/log_names.h"

#include "db/schema/rights_catalogue.h"

namespace qb::contacts {

void RegisterContactsLogNames() {
    db::RegisterLogFunctionNames({
        {"F002002", "核销往来业务"},
        {"F004006", "查看账龄分析表"},
        {"F004007", "设置账龄分析表页面"},
        {"F004008", "设置账龄分析表标题字体"},
        {"F004009", "设置账龄分析表表格字体"},
        {"F004010", "打印账龄分析表"},
        {"F004050", "引出账龄分析表"},
        {"F004011", "查看往来对账单"},
        {"F004012", "设置往来对账单页面"},
        {"F004013", "设置往来对账单标题字体"},
        {"F004014", "设置往来对账单表格字体"},
        {"F004015", "打印往来对账单"},
        {"F004049", "引出往来对账单"},
    });
}

}  // namespace qb::contacts
