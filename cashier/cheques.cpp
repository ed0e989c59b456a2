/*
 * Keeps cheque books (TRBankAccount) and cheques (TRCheque) in the database: reads and lists them,
 * checks a draft before it is stored, changes a cheque's state, fills one from a voucher and
 * supplies the input lists. A database failure comes back as the error of a Result, while refused
 * input is an ordinary result naming the field and the message; the tab-joined lists turn a
 * failure into an empty text. Saving a cheque runs the check inside its own write transaction and
 * stores the item codes found there. Saving a book and setting a state run no check, so the caller
 * asks for the refusal first.
 */
#include "cashier/cheques.h"

#include "cashier/cashier_lookups.h"
#include "cashier/journal_helpers.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QSet>

namespace qb::cashier {

namespace {

// The literals are UTF-8, so Chinese text has to pass through here and not through a Latin-1
// conversion.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Only the test trims: a text that is not blank is stored with its outer spaces.
Value nullIfBlank(const QString& text) {
    return text.trimmed().isEmpty() ? Value::null() : Value(text);
}

Value dateOrNull(const QDate& d) {
    return d.isValid() ? Value(d) : Value::null();
}

// Reads by position, so the targets must stand in the order of kBookColumns.
ChequeBook readBook(const Query& q) {
    ChequeBook b;
    ReadColumns(q, 0, b.id, b.bankName, b.bankAccount, b.currency, b.ranges, b.ledgerAccount, b.itemClass,
                b.item, b.validDays, b.purchaseDate);
    return b;
}

// Callers append their own WHERE or ORDER BY; a column added or moved here has to be added or
// moved in readBook too.
const char* kBookColumns =
    "SELECT FID, FBankName, FBankAccount, FCyID, FChqNoArea, FAcctID, FClsID, FObjID, FDateDiff, FDate "
    "FROM TRBankAccount";

// The first item of the class with exactly that name (deleted items
// included, as the name index finds them); "" when none.
Result<QString> itemCodeByName(Db& db, int cls, const QString& name) {
    // Several items may share a name; the ordering lets the smallest code win, so the same name
    // gives the same item each time. The name is compared as passed, without trimming.
    auto v = db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjName = ? AND FObjID <> '*' "
                                      "ORDER BY FObjName, FObjID LIMIT 1"),
                       {cls, name});
    if (!v)
        return v.error();
    // The empty text is the "no such item" answer that ValidateCheque tests for, distinct from a
    // database error.
    return v->isMissing() ? QString() : v->toText();
}

// required("支票号") gives "请输入支票号!".
QString required(const char* label) {
    return u("请输入") + u(label) + u("!");
}

QString notFound(const char* label) {
    return u(label) + u("不存在!");
}

// The row of the id the statement selects (its one parameter), read by
// `read`; nothing when there is none.
template <class T, class Read>
Result<std::optional<T>> readById(Db& db, const QString& sql, std::int64_t id, Read read) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bind(1, Value(id));
    // Three outcomes are kept apart: an error, no row (an empty optional), and a row, which is
    // read while the query still stands on it.
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<T>();
    return std::optional<T>(read(*q));
}

}  // namespace

// --- cheque books -----------------------------------------------------------

Result<std::vector<ChequeBook>> ReadChequeBooks(Db& db) {
    auto q = db.prepare(QString::fromLatin1(kBookColumns) + QStringLiteral(" ORDER BY FBankID, FDate, FID"));
    if (!q)
        return q.error();
    std::vector<ChequeBook> out;
    if (auto r = q->forEach([&] { out.push_back(readBook(*q)); }); !r)
        return r.error();
    return out;
}

Result<std::optional<ChequeBook>> ReadChequeBook(Db& db, std::int64_t id) {
    return readById<ChequeBook>(db, QString::fromLatin1(kBookColumns) + QStringLiteral(" WHERE FID = ?"), id, readBook);
}

// An empty refusal means the book may be saved. The numbers 1, 2 and 3 stand for bank name,
// account and ranges. Pass the stored book as `original` when modifying, null for a new one.
Result<ChequeBookRefusal> CheckChequeBook(Db& db, const ChequeBook& book, const ChequeBook* original) {
    if (book.bankName.trimmed().isEmpty())
        return ChequeBookRefusal{1, u(kBookNameBlankText)};
    if (book.bankAccount.trimmed().isEmpty())
        return ChequeBookRefusal{2, u(kBookAccountBlankText)};
    if (book.ranges.trimmed().isEmpty())
        return ChequeBookRefusal{3, u(kBookRangesBlankText)};
    const QString name = book.bankName.trimmed();
    const QString account = book.bankAccount.trimmed();
    const QString ranges = book.ranges.trimmed();
    const QString currency = book.currency.trimmed();
    // When name, account, ranges and currency are unchanged apart from case and outer spaces, the
    // repeat query is skipped, so editing only the purchase date or the valid days is not refused
    // because of another book.
    if (original) {
        auto same = [](const QString& a, const QString& b) {
            return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
        };
        if (same(name, original->bankName) && same(account, original->bankAccount) &&
            same(ranges, original->ranges) && same(currency, original->currency))
            return ChequeBookRefusal{};
    }
    // Another book with the same three; the book being modified is not a
    // repeat of itself (a change of currency alone meets it).
    auto repeated = db.scalar(QStringLiteral("SELECT 1 FROM TRBankAccount WHERE trim(FBankName) = ? AND "
                                             "trim(FBankAccount) = ? AND trim(FChqNoArea) = ? AND FID <> ? LIMIT 1"),
                              {name, account, ranges, Value(original ? original->id : std::int64_t(0))});
    if (!repeated)
        return repeated.error();
    // Currency is not part of the match: the same bank, account and ranges in a second currency is
    // still a repeat.
    if (!repeated->isMissing())
        return ChequeBookRefusal{1, u(kBookRepeatedText)};
    return ChequeBookRefusal{};
}

// Returns the id the book has after saving, which can differ from the one passed in. The ledger
// account is not written here; SaveCheque sets it.
Result<std::int64_t> SaveChequeBook(Db& db, const ChequeBook& book) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // One order serves both statements; the UPDATE appends the id as its seventh value.
    const Params values{book.bankName, book.bankAccount, book.currency.trimmed(), book.ranges,
                        dateOrNull(book.purchaseDate), book.validDays};
    std::int64_t id = book.id;
    int changed = 0;
    if (id > 0) {
        Params p = values;
        p.push_back(Value(id));
        auto r = db.exec(QStringLiteral("UPDATE TRBankAccount SET FBankName = ?, FBankAccount = ?, FCyID = ?, "
                                        "FChqNoArea = ?, FDate = ?, FDateDiff = ? WHERE FID = ?"),
                         p);
        if (!r)
            return r.error();
        changed = *r;
    }
    // Reached by a new book, and also by one whose UPDATE matched no row because it was deleted
    // meanwhile: it is inserted again under a new id.
    if (changed == 0) {
        auto r = db.exec(QStringLiteral("INSERT INTO TRBankAccount (FBankName, FBankAccount, FCyID, FChqNoArea, "
                                        "FDate, FDateDiff) VALUES (?, ?, ?, ?, ?, ?)"),
                         values);
        if (!r)
            return r.error();
        // SQLite keeps this value per connection, so it must be read before another insert runs on
        // it.
        auto last = db.scalar(QStringLiteral("SELECT last_insert_rowid()"));
        if (!last)
            return last.error();
        id = last->toInt();
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    return id;
}

// Only asks and changes nothing: Deleted here means that the book exists and no cheque refers to
// it, so it may be deleted.
Result<BookDeletion> ChequeBookDeletable(Db& db, std::int64_t id) {
    auto book = db.scalar(QStringLiteral("SELECT FID FROM TRBankAccount WHERE FID = ?"), {Value(id)});
    if (!book)
        return book.error();
    if (book->isMissing())
        return BookDeletion::Gone;
    auto used = db.scalar(QStringLiteral("SELECT 1 FROM TRCheque WHERE FAccountID = ? LIMIT 1"), {Value(id)});
    if (!used)
        return used.error();
    return used->isMissing() ? BookDeletion::Deleted : BookDeletion::InUse;
}

Result<BookDeletion> DeleteChequeBook(Db& db, std::int64_t id) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Asked inside the transaction that deletes, so that the answer still holds when the row is
    // removed.
    auto state = ChequeBookDeletable(db, id);
    if (!state)
        return state.error();
    if (*state != BookDeletion::Deleted)
        return *state;
    if (auto r = db.exec(QStringLiteral("DELETE FROM TRBankAccount WHERE FID = ?"), {Value(id)}); !r)
        return r.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return BookDeletion::Deleted;
}

// --- cheques ----------------------------------------------------------------

namespace {

// One cheque from a row whose columns stand in the order both cheque queries select them.
Cheque ChequeOfRow(const Query& q) {
    Cheque c;
    // Columns 0 to 9; the close date is column 10, and the second call takes 11 to 23. Both SELECT
    // lists must keep this order.
    ReadColumns(q, 0, c.id, c.bookId, c.currency, c.number, c.useDate, c.deptId, c.useEmpId, c.application,
                c.planDate, c.planAmount);
    // A NULL becomes an invalid date, which is what WriteOffRefusal tests to see that no close
    // date was entered.
    c.closeDate = q.isNull(10) ? QDate() : q.getDate(10);
    ReadColumns(q, 11, c.closeAmount, c.closeEmpId, c.remarks, c.state, c.fromVoucher, c.creater, c.checker,
                c.lastDate, c.bankName, c.bankAccount, c.deptName, c.useEmpName, c.closeEmpName);
    return c;
}

}  // namespace


Result<std::optional<Cheque>> ReadCheque(Db& db, std::int64_t id) {
    // The LEFT JOINs keep the cheque when its book or an item is gone; the names are then NULL. An
    // item is found by class and code together, as codes are only looked up within their class.
    const QString sql = QStringLiteral(
        "SELECT c.FID, c.FAccountID, c.FCyID, c.FChequeNo, c.FUseDate, c.FDeptID, c.FUseEmpID, c.FApplication, "
        "c.FPlanDate, c.FPlanAmt, c.FCloseDate, c.FCloseAmt, c.FCloseEmpID, c.FRemarks, c.FCloseFlag, c.FFromVch, "
        "c.FCreater, c.FChecker, c.FLastDate, b.FBankName, b.FBankAccount, d.FObjName, e.FObjName, f.FObjName "
        "FROM TRCheque AS c LEFT JOIN TRBankAccount AS b ON b.FID = c.FAccountID "
        "LEFT JOIN GLObj AS d ON d.FClsID = c.FDept AND d.FObjID = c.FDeptID "
        "LEFT JOIN GLObj AS e ON e.FClsID = c.FUseEmp AND e.FObjID = c.FUseEmpID "
        "LEFT JOIN GLObj AS f ON f.FClsID = c.FCloseEmp AND f.FObjID = c.FCloseEmpID WHERE c.FID = ?");
    return readById<Cheque>(db, sql, id, ChequeOfRow);
}

Result<std::vector<Cheque>> ListCheques(Db& db, const QString& where, const std::vector<Value>& params,
                                        const QString& orderBy) {
    // `where` and `orderBy` come without their keywords and go into the statement as they are, so
    // values belong in `params`, one for each "?" in order. ChequeFilter delivers its parts in
    // this form.
    auto q = db.prepare(QStringLiteral(
                            "SELECT FID, FAccountID, FCyID, FChequeNo, FUseDate, FDeptID, FUseEmpID, FApplication, "
                            "FPlanDate, FPlanAmt, FCloseDate, FCloseAmt, FCloseEmpID, FRemarks, FCloseFlag, FFromVch, "
                            "FCreater, FChecker, FLastDate, FBankName, FBankAccount, FDeptName, FUseEmpName, "
                            "FCloseEmpName FROM Cheque") +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
                        (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<Cheque> out;
    auto r = q->forEach([&] {
        out.push_back(ChequeOfRow(*q));
    });
    if (!r)
        return r.error();
    return out;
}

// An open cheque gets no word here, whereas ChequeStateLine names that state as well.
QString ChequeStateWord(int state) {
    if (state == 1)
        return u("核销");
    if (state == 2)
        return u("退票");
    return QString();
}

QString ChequeStateLine(int state) {
    switch (state) {
    case 0:
        return u("未核销");
    case 1:
        return u("已核销");
    case 2:
        return u("已退票");
    default:
        return QString();
    }
}

// --- the editor's check and save ---------------------------------------------

Result<ChequeCheck> ValidateCheque(Db& db, const ChequeDraft& d, std::int64_t cheque) {
    // The first broken rule ends the check, so the order of the steps decides which message the
    // user sees. `cheque` is 0 for a new one. On success the result carries the item codes
    // SaveCheque stores.
    ChequeCheck out;
    // Writes only field and message into the shared result, so a flag set beforehand, such as
    // `warning`, is kept.
    auto fail = [&](ChequeField field, const QString& message) {
        out.field = field;
        out.message = message;
        return out;
    };
    // 1. The books of the bank account, all currencies.
    auto q = db.prepare(QStringLiteral("SELECT FDate, FDateDiff, FChqNoArea FROM TRBankAccount WHERE FBankName = ? "
                                       "AND FBankAccount = ? ORDER BY FID"));
    if (!q)
        return q.error();
    q->bindAll({d.bank, d.account});
    // The days stay a Value so that a NULL can be told from a real 0.
    struct Row {
        QDate date;
        Value days;
        QString ranges;
    };
    std::vector<Row> rows;
    if (auto r = q->forEach([&] { rows.push_back({q->getDate(0), q->value(1), q->getText(2)}); }); !r)
        return r.error();
    // Ends the statement before the loop below runs further queries on the same connection.
    q->reset();
    if (rows.empty())
        return fail(ChequeField::Bank, QString());
    // 2. The validity window of the book that holds the number.
    int days = 0;
    bool inWindow = false;
    // Tries the books in id order until one accepts the use date. The checks on the draft's fields
    // sit inside the loop, so they are passed again for each further book.
    for (size_t i = 0; i < rows.size() && !inWindow; ++i) {
        // A book without a number of days keeps the count of the book before it: after a book with
        // 30 days, a NULL also means 30. If the first book has none, the count is 0 and only its
        // purchase date itself is accepted.
        if (!rows[i].days.isMissing())
            days = int(rows[i].days.toInt());
        // An existing cheque may have been deleted while it was being edited; this is reported as
        // gone, not as a fault of a field.
        if (cheque > 0) {
            auto exists = db.scalar(QStringLiteral("SELECT FID FROM TRCheque WHERE FID = ?"), {Value(cheque)});
            if (!exists)
                return exists.error();
            if (exists->isMissing()) {
                out.gone = true;
                out.message = u(kChequeGoneText);
                return out;
            }
        }
        if (d.bank.trimmed().isEmpty())
            return fail(ChequeField::Bank, required("银行名称"));
        if (d.account.trimmed().isEmpty())
            return fail(ChequeField::Account, required("银行账号"));
        if (d.ledgerAccount.trimmed().isEmpty())
            return fail(ChequeField::LedgerAccount, required("对应科目"));
        if (d.number.trimmed().isEmpty())
            return fail(ChequeField::Number, required("支票号"));
        const bool last = i + 1 == rows.size();
        // A book whose list lacks the number is passed over, except the last one, whose dates are
        // judged regardless. A number that belongs to no book is therefore refused for its date
        // here or for its range in step 8.
        if (!IsChequeNoInRanges(d.number, rows[i].ranges) && !last)
            continue;
        if (d.deptName.trimmed().isEmpty())
            return fail(ChequeField::Dept, required("领用部门"));
        if (d.useEmpName.trimmed().isEmpty())
            return fail(ChequeField::UseEmp, required("领用人"));
        if (!d.useDate.isValid())
            return fail(ChequeField::UseDate, required("领用日期"));
        const QDate from = rows[i].date;
        // Both ends count: a book bought on 2024-03-01 with 30 days accepts use dates from
        // 2024-03-01 to 2024-03-31. A book without a purchase date accepts none.
        inWindow = from.isValid() && d.useDate >= from && d.useDate <= from.addDays(days);
    }
    if (!inWindow) {
        // Marks this refusal apart from the others; it has to be set before fail returns its copy
        // of the result.
        out.warning = true;
        return fail(ChequeField::UseDate, u(kDateOutOfValidityText));
    }
    // 3, 4. Limit and expected date.
    if (d.planAmount <= Money())
        return fail(ChequeField::PlanAmount, u(kNoLimitText));
    if (!d.planDate.isValid())
        return fail(ChequeField::PlanDate, required("预计报销日期"));
    // The same day is allowed.
    if (d.planDate < d.useDate)
        return fail(ChequeField::PlanDate, u(kPlanBeforeUseText));
    // 5. Department and person.
    auto dept = itemCodeByName(db, 2, d.deptName);
    if (!dept)
        return dept.error();
    // Class 2 holds departments and class 3 persons; a name found only in the other class counts
    // as missing.
    if (dept->isEmpty())
        return fail(ChequeField::Dept, notFound("领用部门"));
    out.deptId = *dept;
    auto person = itemCodeByName(db, 3, d.useEmpName);
    if (!person)
        return person.error();
    if (person->isEmpty())
        return fail(ChequeField::UseEmp, notFound("领用人"));
    out.useEmpId = *person;
    // 6. Written off: the reimbursement.
    if (d.state == int(ChequeState::WrittenOff)) {
        if (d.closeEmpName.trimmed().isEmpty())
            return fail(ChequeField::CloseEmp, required("报销人"));
        if (!d.closeDate.isValid())
            return fail(ChequeField::CloseDate, required("报销日期"));
        if (d.closeAmount <= Money())
            return fail(ChequeField::CloseAmount, u(kNoCloseAmountText));
        // The limit itself is allowed: with a limit of 500.00, an amount of 500.00 passes and
        // 500.01 is refused.
        if (d.closeAmount > d.planAmount)
            return fail(ChequeField::CloseAmount, u(kCloseOverLimitText));
        if (d.closeDate < d.useDate)
            return fail(ChequeField::CloseDate, u(kCloseBeforeUseText));
    }
    // 7. The reimbursing person.
    if (!d.closeEmpName.trimmed().isEmpty()) {
        // Runs in every state once a name is entered, so an unknown person is refused even on an
        // open cheque. With a blank name the code stays empty and SaveCheque stores NULL.
        auto closer = itemCodeByName(db, 3, d.closeEmpName);
        if (!closer)
            return closer.error();
        if (closer->isEmpty())
            return fail(ChequeField::CloseEmp, notFound("报销人"));
        out.closeEmpId = *closer;
    }
    // 8. The number: in the union of the books' lists and not taken.
    auto lists = db.prepare(QStringLiteral("SELECT FChqNoArea FROM TRBankAccount WHERE FBankName = ? AND "
                                           "FBankAccount = ? AND FCyID = ? ORDER BY FID"));
    if (!lists)
        return lists.error();
    // Unlike step 1 this also matches the currency: an account with books in another currency only
    // gets this far and is then refused for the missing book.
    lists->bindAll({d.bank, d.account, d.currency});
    QStringList ranges;
    // Tells "no book at all" from "books with blank lists", which would otherwise both leave
    // nothing to search.
    bool anyBook = false;
    if (auto r = lists->forEach([&] {
            anyBook = true;
            ranges << lists->getText(0);
        });
        !r)
        return r.error();
    lists->reset();
    if (!anyBook)
        return fail(ChequeField::Bank, u(kBookMissingText));
    // The comma makes one list of all the books, so it is enough that one of them holds the
    // number.
    if (!IsChequeNoInRanges(d.number, ranges.join(QLatin1Char(','))))
        return fail(ChequeField::Number, u(kNumberOutOfRangeText));
    // The number must be unique over all banks and accounts, not only within its book. The cheque
    // being edited is left out by its id, so keeping its own number is no conflict.
    auto taken = db.scalar(QStringLiteral("SELECT FID FROM TRCheque WHERE FChequeNo = ? AND FID <> ? LIMIT 1"),
                           {d.number, Value(cheque)});
    if (!taken)
        return taken.error();
    if (!taken->isMissing())
        return fail(ChequeField::Number, u(kNumberTakenText));
    return out;
}

Result<ChequeSave> SaveCheque(Db& db, const ChequeDraft& d, std::int64_t cheque, bool dataChanged,
                              bool stateChanged, const QString& user) {
    // A refused draft returns without an error, with the reason in `check` and nothing stored.
    // `dataChanged` and `stateChanged` only decide whose name is recorded.
    ChequeSave out;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Checked within the write transaction, so that the number found free is still free when the
    // row is written.
    auto check = ValidateCheque(db, d, cheque);
    if (!check)
        return check.error();
    out.check = *check;
    if (!check->passed())
        return out;
    // The book of bank, account and currency whose list holds the number,
    // else the first such book.
    auto q = db.prepare(QStringLiteral("SELECT FID, FChqNoArea FROM TRBankAccount WHERE FBankName = ? AND "
                                       "FBankAccount = ? AND FCyID = ? ORDER BY FID"));
    if (!q)
        return q.error();
    q->bindAll({d.bank, d.account, d.currency});
    // 0 stands for "not found yet"; the lowest matching id wins in both cases because the rows
    // come in id order.
    std::int64_t book = 0, first = 0;
    if (auto r = q->forEach([&] {
            if (first == 0)
                first = q->getInt(0);
            if (book == 0 && IsChequeNoInRanges(d.number, q->getText(1)))
                book = q->getInt(0);
        });
        !r)
        return r.error();
    q->reset();
    // The check has just found at least one book for this bank, account and currency, so `first`
    // is set here.
    if (book == 0)
        book = first;
    // The ledger account belongs to the book, not to the cheque: saving one cheque changes it for
    // all cheques of that book, and FillChequeFromVoucher searches by it.
    if (auto r = db.exec(QStringLiteral("UPDATE TRBankAccount SET FAcctID = ? WHERE FID = ?"),
                         {d.ledgerAccount, Value(book)});
        !r)
        return r.error();
    const bool closer = !d.closeEmpName.trimmed().isEmpty();
    // These 18 values must follow the order of `columns` below. The constants 2 and 3 are the item
    // classes by which ReadCheque joins the names; the class of the reimbursing person is NULL
    // when there is none.
    Params p{Value(book),
             d.currency,
             d.number,
             Value(d.useDate),
             2,
             check->deptId,
             3,
             check->useEmpId,
             nullIfBlank(d.application.trimmed()),
             Value(d.planDate),
             Value(d.planAmount),
             dateOrNull(d.closeDate),
             Value(d.closeAmount),
             closer ? Value(3) : Value::null(),
             closer ? Value(check->closeEmpId) : Value::null(),
             nullIfBlank(d.remarks),
             d.state,
             Value(QDate::currentDate())};
    // The separator must be exactly a comma and one space, because the UPDATE branch splits the
    // list on it.
    const char* columns =
        "FAccountID, FCyID, FChequeNo, FUseDate, FDept, FDeptID, FUseEmp, FUseEmpID, FApplication, FPlanDate, "
        "FPlanAmt, FCloseDate, FCloseAmt, FCloseEmp, FCloseEmpID, FRemarks, FCloseFlag, FLastDate";
    if (cheque == 0) {
        auto r = db.exec(QStringLiteral("INSERT INTO TRCheque (%1, FFromVch, FCreater, FChecker) VALUES (?, ?, ?, ?, "
                                        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)")
                             .arg(QLatin1String(columns)),
                         [&] {
                             // The inserting user is always recorded as creator, whatever
                             // `dataChanged` says, and as checker only when the state was changed
                             // as well.
                             Params all = p;
                             all.push_back(user);
                             all.push_back(stateChanged ? Value(user) : Value::null());
                             return all;
                         }());
        if (!r)
            return r.error();
        auto last = db.scalar(QStringLiteral("SELECT last_insert_rowid()"));
        if (!last)
            return last.error();
        out.id = last->toInt();
    } else {
        // Turns "FAccountID, FCyID" into "FAccountID = ?, FCyID = ?"; the last column gets its
        // placeholder from the added text. Saving from the editor also takes away the mark that
        // the cheque was filled from a voucher.
        QString set = QString::fromLatin1(columns).split(QStringLiteral(", ")).join(QStringLiteral(" = ?, ")) +
                      QStringLiteral(" = ?, FFromVch = 0");
        // Each added column pushes its value at the same moment, keeping placeholders and values
        // in step; the id for the WHERE has to be pushed last.
        if (dataChanged) {
            set += QStringLiteral(", FCreater = ?");
            p.push_back(user);
        }
        if (stateChanged) {
            set += QStringLiteral(", FChecker = ?");
            p.push_back(user);
        }
        p.push_back(Value(cheque));
        auto r = db.exec(QStringLiteral("UPDATE TRCheque SET %1 WHERE FID = ?").arg(set), p);
        if (!r)
            return r.error();
        out.id = cheque;
    }
    if (auto c = tx.commit(); !c)
        return c.error();
    return out;
}

// Gives the list of the book with the lowest id only, whereas ValidateCheque accepts a number from
// any of them. An empty optional means no book; an empty text means a book without ranges.
Result<std::optional<QString>> FirstBookRanges(Db& db, const QString& bank, const QString& account,
                                               const QString& currency) {
    auto q = db.prepare(QStringLiteral("SELECT FChqNoArea FROM TRBankAccount WHERE FBankName = ? AND "
                                       "FBankAccount = ? AND FCyID = ? ORDER BY FBankName, FBankAccount, FCyID, FID"));
    if (!q)
        return q.error();
    q->bindAll({bank, account, currency});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<QString>();
    return std::optional<QString>(q->getText(0));
}

Result<QStringList> BookCurrencies(Db& db, const QString& bank, const QString& account) {
    return TextColumn(db,
                      QStringLiteral("SELECT DISTINCT FCyID FROM TRBankAccount WHERE FBankName = ? AND FBankAccount = ?"),
                      {bank, account});
}

// --- the register's transitions ------------------------------------------------

QString WriteOffRefusal(const Cheque& c) {
    // Applies the editor's rules for a written-off cheque to one already stored, so it tests the
    // person's code instead of a typed name. An empty text means it may be written off.
    if (!c.closeDate.isValid())
        return u(kNoCloseDateText);
    if (c.closeDate < c.useDate)
        return u(kCloseBeforeUseText);
    if (c.closeEmpId.trimmed().isEmpty())
        return u(kNoCloseEmpText);
    if (c.closeAmount <= Money())
        return u(kNoCloseAmountRegisterText);
    if (c.closeAmount > c.planAmount)
        return u(kCloseOverLimitText);
    return QString();
}

// Does not look at the present state or the reimbursement data; ask WriteOffRefusal before writing
// off. False means that no cheque has this id.
Result<bool> SetChequeState(Db& db, std::int64_t id, ChequeState state, const QString& user) {
    auto r = db.exec(QStringLiteral("UPDATE TRCheque SET FCloseFlag = ?, FChecker = ?, FLastDate = ? WHERE FID = ?"),
                     {int(state), user, Value(QDate::currentDate()), Value(id)});
    if (!r)
        return r.error();
    return *r > 0;
}

// An empty text allows the deletion. Every state other than open and written off gets the message
// for returned cheques.
QString DeleteRefusal(const Cheque& c) {
    if (c.state == int(ChequeState::Open))
        return QString();
    return u(c.state == int(ChequeState::WrittenOff) ? kDeleteWrittenOffText : kDeleteReturnedText);
}

Result<bool> DeleteCheque(Db& db, std::int64_t id) {
    // The state is tested again in the statement, so a cheque written off since it was read is
    // kept and the answer is false. A NULL flag counts as open.
    auto r = db.exec(QStringLiteral("DELETE FROM TRCheque WHERE FID = ? AND IFNULL(FCloseFlag, 0) = 0"), {Value(id)});
    if (!r)
        return r.error();
    return *r > 0;
}

// An empty text means that the settlement method "支票" is not set up, which is not an error.
Result<QString> FindChequeSettleCode(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT FSettCode FROM GLSettle WHERE FSettCode = ?"), {u("支票")});
    if (!v)
        return v.error();
    return v->isMissing() ? QString() : v->toText();
}

// Looks for the voucher entry that paid the cheque and copies its date, amount and employee. Only
// an open cheque is filled, and it stays open: writing off remains a separate step through
// SetChequeState.
Result<VoucherFill> FillChequeFromVoucher(Db& db, std::int64_t id, const QString& settleCode,
                                          const QString& baseCurrency) {
    auto cheque = ReadCheque(db, id);
    if (!cheque)
        return cheque.error();
    if (!*cheque || (*cheque)->state != int(ChequeState::Open))
        return VoucherFill::NotOpen;
    const Cheque& c = **cheque;
    // The cheque's bank: the ledger account of its book.  Another bank's
    // cheque of the same number is no payment of this one, nor is an entry
    // of a voided voucher.
    auto book = ReadChequeBook(db, c.bookId);
    if (!book)
        return book.error();
    // Empty when the book is gone or has no ledger account; the search below then runs on the
    // settlement code and number alone.
    const QString ledgerAccount = *book ? (*book)->ledgerAccount.trimmed() : QString();
    QString paid = QStringLiteral("SELECT FPeriod, FGroup, FNum, FDate, FCyID, FDebit, FCredit, FFcyAmt FROM GLVch "
                                  "WHERE FSettleCode = ? AND FSettleNo = ? AND IFNULL(FDeleted, 0) = 0");
    Params params{settleCode, c.number};
    // Condition and value are added together, so the placeholders still match the parameters.
    if (!ledgerAccount.isEmpty()) {
        paid += QStringLiteral(" AND FAcctID = ?");
        params.push_back(ledgerAccount);
    }
    auto q = db.prepare(paid + QStringLiteral(" ORDER BY FSettleCode, FSettleNo, FID LIMIT 1"));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more) {
        q->reset();
        // A cheque marked by an earlier fill loses the mark once its voucher is no longer found;
        // the date and amount copied then stay.
        if (!c.fromVoucher)
            return VoucherFill::Nothing;
        if (auto r = db.exec(QStringLiteral("UPDATE TRCheque SET FFromVch = 0 WHERE FID = ?"), {Value(id)}); !r)
            return r.error();
        return VoucherFill::MarkCleared;
    }
    const int period = int(q->getInt(0));
    const QString group = q->getText(1);
    const int number = int(q->getInt(2));
    const QDate date = q->getDate(3);
    // In the base currency debit and credit are added, so an entry with debit 0 and credit 500
    // gives 500 whichever side it is on. Other currencies use the foreign amount.
    Money amount = q->getText(4).trimmed().compare(baseCurrency.trimmed(), Qt::CaseInsensitive) == 0
                       ? q->getMoney(5) + q->getMoney(6)
                       : q->getMoney(7);
    // A reversing entry of -500 is taken as 500, since WriteOffRefusal accepts positive amounts
    // only.
    if (amount.isNegative())
        amount = -amount;
    q->reset();
    // The voucher's first entry of class 3, walking entry numbers from 0
    // while they follow one another.
    auto entries = db.prepare(QStringLiteral("SELECT FEntryID, IFNULL(FClsID, 0), FObjID FROM GLVch WHERE FPeriod = ? "
                                             "AND FGroup = ? AND FNum = ? ORDER BY FEntryID"));
    if (!entries)
        return entries.error();
    entries->bindAll({period, group, number});
    QString employee;
    int expected = 0;
    bool walking = true;
    if (auto r = entries->forEach([&] {
            // Once the employee is found or the sequence is broken, the remaining rows are passed
            // over.
            if (!walking || !employee.isEmpty())
                return;
            // With entries 0, 1 and 3 the walk ends at 3, so a person on entry 3 is not used. A
            // voucher whose numbers start at 1 yields no employee at all.
            if (entries->getInt(0) != expected) {
                walking = false;
                return;
            }
            ++expected;
            if (entries->getInt(1) == 3)
                employee = entries->getText(2);
        });
        !r)
        return r.error();
    Params p{Value(date), Value(amount), Value(QDate::currentDate())};
    QString sql = QStringLiteral("UPDATE TRCheque SET FCloseDate = ?, FCloseAmt = ?, FFromVch = 1, FLastDate = ?");
    // Without an employee on the voucher the two columns are left out, so a person entered by hand
    // is kept.
    if (!employee.isEmpty()) {
        sql += QStringLiteral(", FCloseEmp = 3, FCloseEmpID = ?");
        p.push_back(employee);
    }
    p.push_back(Value(id));
    if (auto r = db.exec(sql + QStringLiteral(" WHERE FID = ? AND IFNULL(FCloseFlag, 0) = 0"), p); !r)
        return r.error();
    return VoucherFill::Filled;
}

// --- value lists ----------------------------------------------------------------

QString JoinFieldValues(Db& db, const QString& sql, const QString& column, const std::vector<Value>& params) {
    // Joins the values of one column with tabs. A failure looks like an empty list, and the
    // current error is cleared so that it is not left standing for a call that reports none.
    auto q = db.prepare(sql);
    if (!q) {
        ClearCurrentError();
        return QString();
    }
    q->bindAll(params);
    // An empty column name means the first column; a name the query does not have gives an empty
    // entry for each row.
    const int col = column.isEmpty() ? 0 : q->columnIndex(column);
    QStringList values;
    // A NULL keeps its place as an empty entry: "A", NULL, "B" becomes A, two tabs, B.
    auto r = q->forEach([&] { values << (col < 0 || q->isNull(col) ? QString() : q->getText(col)); });
    if (!r) {
        ClearCurrentError();
        return QString();
    }
    return values.join(QLatin1Char('\t'));
}

QString ChequeBankList(Db& db) {
    return JoinFieldValues(db, QStringLiteral("SELECT DISTINCT FBankName FROM TRBankAccount"), QString());
}

QString ChequeAccountList(Db& db, const QString& bank) {
    return JoinFieldValues(db,
                           QStringLiteral("SELECT DISTINCT FBankAccount FROM TRBankAccount WHERE FBankName = ? "
                                          "ORDER BY FBankAccount"),
                           QString(), {bank});
}

// Deleted departments are not offered, although ValidateCheque still accepts their names, so older
// cheques can be saved again.
QString DepartmentNameList(Db& db) {
    return JoinFieldValues(db,
                           QStringLiteral("SELECT DISTINCT FObjName FROM GLObj WHERE FClsID = 2 AND FObjID <> '*' "
                                          "AND NOT IFNULL(FDeleted, 0)"),
                           QString());
}

// SaveCheque stores a blank application as NULL, so the list can begin with an empty entry: SQLite
// sorts NULL first.
QString ApplicationList(Db& db) {
    return JoinFieldValues(db, QStringLiteral("SELECT DISTINCT FApplication FROM TRCheque ORDER BY FApplication"),
                           QString());
}

QString CurrencyNameList(Db& db) {
    return JoinFieldValues(db, QStringLiteral("SELECT DISTINCT FCyName FROM GLCy WHERE FCyID <> '*'"), QString());
}

// Maps a currency's name to its code and leaves out names that belong to several rows, as no
// single code could be chosen for them.
QHash<QString, QString> ChequeCurrencyCodes(Db& db) {
    QHash<QString, QString> out;
    QSet<QString> shared;
    auto q = db.prepare(QStringLiteral("SELECT FCyName, FCyID FROM GLCy WHERE FCyID <> '*'"));
    if (!q) {
        ClearCurrentError();
        return out;
    }
    const auto walked = q->forEach([&] {
        const QString name = q->getText(0).trimmed();
        if (name.isEmpty())
            return;
        if (out.contains(name))
            shared.insert(name);
        out.insert(name, q->getText(1).trimmed());
    });
    // A walk that fails midway still returns the names read so far.
    if (!walked)
        ClearCurrentError();
    // Removed only after the walk: if a shared name were dropped at its second row, a third row
    // would put it back as if it were unique.
    for (const QString& name : shared)
        out.remove(name);
    return out;
}

// An unknown code and a failed query both give an empty text.
QString CurrencyNameByCode(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {code});
    if (!v) {
        ClearCurrentError();
        return QString();
    }
    return v->isMissing() ? QString() : v->toText();
}

}  // namespace qb::cashier
