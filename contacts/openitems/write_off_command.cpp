/*
 * Runs the write-off command from start to end: it checks the right, asks for account, item and
 * currency in one dialog, and hands them to the open-item list, which it opens in "CHECK" mode.
 * Only a run that gets as far as closing the list writes the second log entry.
 */
#include "contacts/openitems/write_off_command.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/dlgTTDueFilter.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/sql/db.h"

#include <QApplication>

namespace qb::contacts {

void OpenContactWriteOff() {
    Db* db = db::CurrentDb();
    Db* temp = db::TempDb();
    if (!db || !temp)
        return;
    if (!admin::HasAccess(3, 0, 64, true))
        return;
    const QString id = QStringLiteral("F002002");
    db::WriteLog(*db, id, db::LogState::Started);
    QString acct, item, cy;
    std::int32_t cls = 0;
    {
        // The choices are copied out because the filter dialog is destroyed at the end of this
        // block, before the list opens.
        dlgTTDueFilter filter(QApplication::activeWindow());
        filter.exec();
        if (filter.tag() != QLatin1String("OK"))
            return;  // no further log entry for a cancelled filter
        acct = filter.account();
        cls = filter.classId();
        item = filter.item();
        cy = filter.currency();
    }
    dlgListTrans list(*db, *temp, QApplication::activeWindow());
    list.ClassID = 0;
    list.setTag(QStringLiteral("CHECK"));
    list.setWindowTitle(db::AccountFullName(*db, acct, 0, QString(), false, false) + QString::fromUtf8("：") +
                        list.windowTitle());
    list.AcctID = acct;
    // An account that is not in GLAcct, or a failed lookup, ends the command before the list is
    // shown.
    auto found = db->scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {acct});
    if (!found || found->isMissing())
        return;
    const QString code = item.isEmpty() ? QStringLiteral("*") : item;
    switch (cls) {
    case 1: list.CustID = code; break;
    case 2: list.DeptID = code; break;
    case 3: list.EmplID = code; break;
    default:
        if (cls > 3)
            list.ObjID = code;
        break;
    }
    list.ClassID = cls;
    list.ObjID = code;
    // A blank currency means the session's base currency here, not all currencies.
    list.CyID = cy.isEmpty() ? common::CurrentSession.baseCurrency : cy;
    list.setTag(QStringLiteral("CHECK"));
    list.exec();
    db::WriteLog(db::CurrentDb(), id, db::LogState::Succeeded);
}

}  // namespace qb::contacts
