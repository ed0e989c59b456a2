/*
 * Adds to the common tool window a check box for compacting at close, and supplies the compacting
 * itself as run(). The switch is read when the dialog is built and written back in done().
 */
#include "admin/dlgCompact.h"

#include "admin/compact_repair.h"

#include <QCheckBox>
#include <QLayout>

namespace qb::admin {

dlgCompact::dlgCompact(QWidget* parent)
    : dlgAisTool(QStringLiteral("整理账套碎片"), QStringLiteral("指定要进行碎片整理的账套"), "cmdCompat",
                 QStringLiteral("开始整理(&R)"), parent) {
    setObjectName(QStringLiteral("dlgCompact"));
    m_auto = new QCheckBox(QStringLiteral("关闭账套时进行碎片整理"), this);
    m_auto->setObjectName(QStringLiteral("chkCompactDB"));
    m_auto->setChecked(AutoCompactOnClose());
    extraRow()->addWidget(m_auto);
}

bool dlgCompact::run(const QString& path) {
    return CompactAccountSetWithTools(path);
}

// accept() and reject() both end in done(), so the switch is stored here once for either way out.
void dlgCompact::done(int result) {
    // Written whenever the dialog closes, also when nothing was compacted.
    SetAutoCompactOnClose(m_auto->isChecked());
    dlgAisTool::done(result);
}

}  // namespace qb::admin
