#pragma once
// The navigator commands of the base data: the lists of accounts, auxiliary
// items and currencies (group "账务处理") and the employees' code lists
// (group "工资核算"), shown modally for looking up and maintaining codes.

namespace qb::basedata {

void RegisterBaseDataCommands();

}  // namespace qb::basedata
