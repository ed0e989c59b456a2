#pragma once
// The navigator commands of the base data (group "账务处理"): the lists of
// accounts, auxiliary items and currencies, shown modally for looking up and
// adding codes.

namespace qb::basedata {

void RegisterBaseDataCommands();

}  // namespace qb::basedata
