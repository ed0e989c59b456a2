#include "books/balances/general_book_types.h"

#include "db/schema/template.h"
#include "platform/sql/db.h"

namespace qb::books {

void RegisterGeneralBookNoteTypes() {
    const QString owner = QStringLiteral("books.general");
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    c.seed = [](Db& db) -> Result<void> {
        WriteTransaction tx(db);
        const struct {
            int id;
            const QString& code;
            const char* name;
        } types[] = {{3, kGeneralLedgerNoteType, "总账"}, {8, kTrialBalanceNoteType, "试算平衡表"}};
        for (const auto& t : types) {
            if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLNoteType (FID, FCode, FNoteType, "
                                                "FNotePrintID, FInUse, fPrintTable, FLeft, FTop) "
                                                "VALUES (?, ?, ?, 0, 0, 0, 0, 0)"),
                                 {t.id, t.code, QString::fromUtf8(t.name)});
                !r)
                return r.error();
        }
        return tx.commit();
    };
    db::RegisterTemplateTables(std::move(c));
}

}  // namespace qb::books
