#pragma once
// Commands this build does not carry: they stand behind menu items so that
// choosing one does nothing (no effect, no message).  The fixed-asset menu
// items that use them ("计提减值准备(&B)", "变动资料录入(&E)",
// "变动资料查询(&V)") belong to the fixed-asset subsystem and come with it.

namespace qb::common {

void FAImpairmentStub();
void FAChangeEntryStub();
void FAChangeQueryStub();
void EmptyVoucherStub();

}  // namespace qb::common
