/*
 * Registers the seed step that adds the note types of the general ledger and the trial balance to
 * the template, with the owner name as the mark that it is already registered.
 */
#include "books/balances/general_book_types.h"

#include "db/schema/template.h"
#include "platform/sql/db.h"
#include "voucher/voucher_schema.h"

namespace qb::books {

void RegisterGeneralBookNoteTypes() {
    const QString owner = QStringLiteral("books.general");
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    c.seed = [](Db& db) -> Result<void> {
        WriteTransaction tx(db);
        if (auto r = voucher::SeedNoteTypes(
                db, {{3, kGeneralLedgerNoteType, "总账"}, {8, kTrialBalanceNoteType, "试算平衡表"}});
            !r)
            return r;
        // Reached only when seeding succeeded.
        return tx.commit();
    };
    db::RegisterTemplateTables(std::move(c));
}

}  // namespace qb::books
