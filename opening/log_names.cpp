/*
 * Hands db::RegisterLogFunctionNames a fixed table that pairs operation-log function ids of the
 * initial-data windows with their display texts; an id missing from the table gets no name from
 * this call.
 */
#include "opening/log_names.h"

#include "db/schema/rights_catalogue.h"

namespace qb::opening {

void RegisterOpeningLogNames() {
    db::RegisterLogFunctionNames({
        {"E001001", "查看科目初始数据"},
        {"E001002", "打印科目初始数据"},
        {"E001003", "查看数量初始数据"},
        {"E001004", "打印数量初始数据"},
        {"E001005", "查看初始数据试算平衡表"},
        {"E001006", "打印初始数据试算平衡表"},
        {"E002001", "查看固定资产初始数据"},
        {"E002004", "删除固定资产初始卡片"},
        {"E003001", "查看存货初始数据"},
        {"E003002", "打印存货初始数据"},
        {"E004001", "启用账套"},
        {"I002001", "新增存货存放地点"},
        {"I002002", "修改存货存放地点"},
        {"I002003", "删除存货存放地点"},
    });
}

}  // namespace qb::opening
