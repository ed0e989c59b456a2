/* The floor under posting and the balance listing: what plain SQLite needs
 * for the reads and writes of `qbtool post` and `qbtool balances` on the
 * same account-set file, as whole processes to time beside them
 * (bench/posting_vs_sqlite.sh).
 *
 *   qb_posting_floor post SET
 *       one write transaction: the current period's unposted entries summed
 *       by account and currency into a temporary table, the entries flagged
 *       posted, commit; prints the number of entries.
 *   qb_posting_floor balances SET PERIOD
 *       the period's posted entries summed by account: code, debit, credit
 *       and their difference per account, tab-separated, sorted by code.
 *
 * The connection is set up as the program sets up its own (64 MB page
 * cache, rollback journal), so the difference is the program's work and
 * not SQLite's configuration.  Amounts are the set's MONEY columns:
 * integers of ten-thousandths.
 */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(sqlite3* db, const char* what) {
    fprintf(stderr, "qb_posting_floor: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    if (db)
        sqlite3_close(db);
    return 1;
}

static int exec(sqlite3* db, const char* sql) {
    char* message = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &message) != SQLITE_OK) {
        fprintf(stderr, "qb_posting_floor: %s: %s\n", sql, message ? message : "");
        sqlite3_free(message);
        return 0;
    }
    return 1;
}

static sqlite3* open_set(const char* path) {
    sqlite3* db = NULL;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK) {
        fail(db, path);
        return NULL;
    }
    sqlite3_busy_timeout(db, 5000);
    if (!exec(db, "PRAGMA cache_size=-65536") || !exec(db, "PRAGMA journal_mode=DELETE")) {
        sqlite3_close(db);
        return NULL;
    }
    return db;
}

/* Ten-thousandths as the program prints an amount: two decimals. */
static void print_amount(sqlite3_int64 v) {
    const sqlite3_int64 cents = (v >= 0 ? v + 50 : v - 50) / 100;
    const sqlite3_int64 a = cents < 0 ? -cents : cents;
    printf("%s%lld.%02lld", cents < 0 ? "-" : "", (long long)(a / 100), (long long)(a % 100));
}

static int post(const char* path) {
    sqlite3* db = open_set(path);
    if (!db)
        return 1;
    if (!exec(db, "BEGIN IMMEDIATE"))
        return fail(db, "begin");
    const char* const steps[] = {
        "CREATE TEMP TABLE moves AS SELECT FAcctID, FCyID, sum(FDebit) AS FDebit, sum(FCredit) AS FCredit, "
        "sum(FFcyAmt) AS FFcyAmt, count(*) AS FEntries FROM GLVch "
        "WHERE FPeriod = (SELECT FCurrPeriod FROM GLPref) AND NOT coalesce(FPosted, 0) AND NOT coalesce(FDeleted, 0) "
        "GROUP BY FAcctID, FCyID",
        "UPDATE GLVch SET FPosted = 1, FPoster = 'Manager' WHERE FPeriod = (SELECT FCurrPeriod FROM GLPref) "
        "AND NOT coalesce(FPosted, 0) AND NOT coalesce(FDeleted, 0)",
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        if (!exec(db, steps[i])) {
            exec(db, "ROLLBACK");
            return fail(db, "post");
        }
    }
    const int entries = sqlite3_changes(db);
    if (!exec(db, "COMMIT"))
        return fail(db, "commit");
    printf("%d entries\n", entries);
    sqlite3_close(db);
    return 0;
}

static int balances(const char* path, int period) {
    sqlite3* db = open_set(path);
    if (!db)
        return 1;
    sqlite3_stmt* q = NULL;
    if (sqlite3_prepare_v2(db,
                           "SELECT FAcctID, sum(FDebit), sum(FCredit) FROM GLVch WHERE FPeriod = ? "
                           "AND coalesce(FPosted, 0) AND NOT coalesce(FDeleted, 0) GROUP BY FAcctID ORDER BY FAcctID",
                           -1, &q, NULL) != SQLITE_OK)
        return fail(db, "balances");
    sqlite3_bind_int(q, 1, period);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const sqlite3_int64 debit = sqlite3_column_int64(q, 1), credit = sqlite3_column_int64(q, 2);
        printf("%s\t", (const char*)sqlite3_column_text(q, 0));
        print_amount(debit);
        putchar('\t');
        print_amount(credit);
        putchar('\t');
        print_amount(debit - credit);
        putchar('\n');
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE)
        return fail(db, "balances");
    sqlite3_close(db);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "post") == 0)
        return post(argv[2]);
    if (argc == 4 && strcmp(argv[1], "balances") == 0)
        return balances(argv[2], atoi(argv[3]));
    fprintf(stderr, "usage: qb_posting_floor post SET | qb_posting_floor balances SET PERIOD\n");
    return 2;
}
