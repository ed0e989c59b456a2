/*
 * Registers the navigator command that opens the voucher-group list over whichever window is
 * active when the command runs, not at registration.
 */
#include "voucher/rules/voucher_group_commands.h"

#include "common/commands/command_table.h"
#include "voucher/rules/dlgEditVoucherGroup.h"

#include <QApplication>

namespace qb::voucher {

void RegisterVoucherGroupCommand() {
    common::RegisterNavigatorCommand({"Account", "mnuWAdminVoucherGroup", QStringLiteral("凭证字(&G)..."),
                                      [] { ShowVoucherGroups(QApplication::activeWindow()); }});
}

}  // namespace qb::voucher
