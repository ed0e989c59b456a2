#include "voucher/voucher_schema.h"

#include "db/schema/template.h"
#include "voucher/log_names.h"
#include "db/scratch_db.h"
#include "platform/sql/db.h"
#include "voucher/print/voucher_print_format.h"

namespace qb::voucher {

Result<void> SeedNoteTypes(Db& db, std::initializer_list<NoteTypeSeed> types) {
    for (const NoteTypeSeed& t : types) {
        if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLNoteType (FID, FCode, FNoteType, "
                                            "FNotePrintID, FInUse, fPrintTable, FLeft, FTop) "
                                            "VALUES (?, ?, ?, 0, 0, 0, 0, 0)"),
                             {t.id, t.code, QString::fromUtf8(t.name)});
            !r)
            return r.error();
    }
    return {};
}

void RegisterVoucherTables() {
    RegisterVoucherLogNames();
    const QString owner = QStringLiteral("voucher");
    // The voucher summary's rows: one per first-level account under the
    // summary window's key, numbered in the order the accounts first occur
    // (PrimaryKey shows them in that order, SecondaryKey finds an account's
    // row while summing).
    db::RegisterScratchTables({owner, {{"GLVchSum", R"(CREATE TABLE GLVchSum (
    FUID INTEGER NOT NULL, FRID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FAcctName TEXT(60), FDebit MONEY NOT NULL DEFAULT 0, FCredit MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID));
CREATE UNIQUE INDEX GLVchSum_SecondaryKey ON GLVchSum (FUID, FAcctID))"}}});
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    c.tables = {
        // The last serial number handed out; one row, or none before the
        // first voucher (the number then follows the stored vouchers).
        {"GLVchSerialNum", R"(CREATE TABLE GLVchSerialNum (FVchSerialNum INTEGER))"},
        // Counter-account restrictions: for the accounts of the range list
        // FAcct, the allowed (FValid) and forbidden (FInValid) accounts of
        // the other side.  The rows apply in the order they were written.
        {"GLAcctCheck", R"(CREATE TABLE GLAcctCheck (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FAcct TEXT(255), FValid TEXT(255), FInValid TEXT(255)))"},
        // The voucher journal's selection: one row per listed voucher under
        // the window's key (FUID).  A journal keeps one row of period -1
        // under its key while it lives, which reserves the key against
        // other windows and workstations.
        {"GLVchFilter", R"(CREATE TABLE GLVchFilter (
    FUID INTEGER NOT NULL, FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL,
    FNum SMALLINT NOT NULL,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FPeriod, FGroup, FNum)))"},
        // The copy lists (联) of multi-part print formats: FCataNum counts
        // from 1, at most 50 per list.
        {"GLPrnCata", R"(CREATE TABLE GLPrnCata (
    FCataID INTEGER NOT NULL, FCataNum SMALLINT NOT NULL, FCataName TEXT(40), fPrint YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FCataID, FCataNum));
CREATE INDEX GLPrnCata_CataID ON GLPrnCata (FCataID))"},
        // Fallback font names of printed vouchers, by key ("[Header]",
        // "[Default]", "Journal"); the program only reads it.
        {"GLFont", R"(CREATE TABLE GLFont (
    FKey TEXT(40) COLLATE NOCASE NOT NULL, FFontName TEXT(64),
    CONSTRAINT PrimaryKey PRIMARY KEY (FKey)))"},
        // Standard descriptions and their groups.  Deleting a group leaves
        // its descriptions under the old id (listed only under all groups).
        {"GLExp", R"(CREATE TABLE GLExp (
    FExpID INTEGER PRIMARY KEY AUTOINCREMENT, FExp TEXT(40), FExpGroupID INTEGER);
CREATE INDEX GLExp_FExpGroupID ON GLExp (FExpGroupID))"},
        {"GLExpGroup", R"(CREATE TABLE GLExpGroup (
    FExpGroupID INTEGER PRIMARY KEY AUTOINCREMENT, FExpGroupName TEXT(10));
CREATE INDEX GLExpGroup_FExpGroupName ON GLExpGroup (FExpGroupName))"},
    };
    // The two voucher document types of pre-printed printing: base-currency
    // and foreign-currency layouts.  Their FID is the code's number, which the
    // print dialogs match; type 2 also lends its layouts to the receipt and
    // payment vouchers.
    c.seed = [](Db& db) -> Result<void> {
        WriteTransaction tx(db);
        if (auto r = SeedNoteTypes(db, {{1, QStringLiteral("001"), "记账凭证(本位币)"},
                                        {2, QStringLiteral("002"), "记账凭证(外币)"}});
            !r)
            return r;
        const struct {
            const char* key;
            const char* font;
        } fonts[] = {{"[Header]", "黑体"}, {"[Default]", "宋体"}, {"Journal", "宋体"}};
        for (const auto& f : fonts) {
            if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLFont (FKey, FFontName) VALUES (?, ?)"),
                                 {QString::fromUtf8(f.key), QString::fromUtf8(f.font)});
                !r)
                return r.error();
        }
        // The default voucher format: a new set prints vouchers at once.
        if (auto r = InsertDefaultVoucherFormat(db); !r)
            return r.error();
        return tx.commit();
    };
    c.seedVersion = 2;
    db::RegisterTemplateTables(std::move(c));
}

}  // namespace qb::voucher
