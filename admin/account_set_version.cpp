/*
 * Decides whether a file is an account set this release can open, and names the kind and version
 * of older sets. CheckAccountSetVersion runs the full check inside one transaction: the GLPref
 * row, the kind, the version number, then the ranges of years, periods and level lengths. Field
 * layout faults are shown to the user but do not change the result; the range tests do. The
 * detection functions open the file read-only, derive a version number from tables and columns or
 * from DBF files beside it, and turn that number into a name or text.
 */
#include "admin/account_set_version.h"

#include "admin/admin_globals.h"
#include "common/messages.h"
#include "db/column_values.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "common/product.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace qb::admin {

namespace {

const QString kPref = QStringLiteral("GLPref");

// Index 62 is answered here without asking db::FindPrefField. An unknown index gives an empty
// name, which prefValue turns into nullopt and CheckPrefField into a silent return.
QString prefColumn(int index) {
    if (index == 62)
        return QStringLiteral("FDBName");
    const db::PrefField* field = db::FindPrefField(index);
    return field ? QString::fromLatin1(field->column) : QString();
}

// Maps the declared column type to a FieldType by exact upper-case name. An unlisted type gives 0,
// which CheckPrefField then compares with the expected type.
int engineType(const ColumnInfo& info) {
    const QString t = info.baseType;
    if (t == QLatin1String("SMALLINT")) return FieldType::Integer;
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT")) return FieldType::Long;
    if (t == QLatin1String("YESNO") || t == QLatin1String("BOOLEAN") || t == QLatin1String("BIT"))
        return FieldType::Boolean;
    if (t == QLatin1String("MONEY") || t == QLatin1String("CURRENCY")) return FieldType::Currency;
    if (t == QLatin1String("DOUBLE") || t == QLatin1String("REAL") || t == QLatin1String("FLOAT"))
        return FieldType::Double;
    if (t == QLatin1String("DATE") || t == QLatin1String("DATETIME")) return FieldType::Date;
    if (t == QLatin1String("TEXT") || t == QLatin1String("VARCHAR")) return FieldType::Text;
    return 0;
}

// Sizes follow from the type, except for text, where the declared width counts. Unlisted types
// fall under the default of 8.
int engineSize(const ColumnInfo& info) {
    switch (engineType(info)) {
    case FieldType::Boolean: return 1;
    case FieldType::Integer: return 2;
    case FieldType::Long: return 4;
    case FieldType::Text: return info.textWidth;
    default: return 8;
    }
}

// The value of a GLPref field; nullopt when the file lacks the column or
// the row cannot be read.
std::optional<Value> prefValue(Db& db, int index) {
    const QString column = prefColumn(index);
    if (column.isEmpty() || !db.columnExists(kPref, column))
        return std::nullopt;
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(db::QuoteColumn(column)));
    if (!v || v->isEmpty())
        return std::nullopt;
    return *v;
}

// A number read for a range test; nullopt fails the check.
std::optional<std::int64_t> prefNumber(Db& db, int index) {
    auto v = prefValue(db, index);
    if (!v || v->isNull() || !v->isNumeric())
        return std::nullopt;
    return v->toInt();
}

// Exact, case-sensitive match. "Kestrel" is left out on purpose of the list's use: checkVersion
// handles it separately by renaming it.
bool acceptedKind(const QString& kind) {
    static const QStringList accepted = {"Plume", "CorvaneHarrow", "Harrow", "Larch", "Gorse"};
    return accepted.contains(kind);
}

// The CheckPrefField calls return nothing and at most show a message; the result hangs on the
// numbers read after them. A number that cannot be read counts as a failed range.
std::int16_t checkRanges(Db& db) {
    using R = std::optional<std::int64_t>;
    CheckPrefField(db, 3, FieldType::Integer, 2, false);
    CheckPrefField(db, 4, FieldType::Integer, 2, false);
    const R startYear = prefNumber(db, 3), startPeriod = prefNumber(db, 4);
    if (!startYear || !startPeriod || *startPeriod < 1)
        return VersionCheck::NotAnAccountSet;

    for (int i : {7, 10, 11})
        CheckPrefField(db, i, FieldType::Integer, 2, false);
    CheckPrefField(db, 8, FieldType::Integer, 2, true);
    CheckPrefField(db, 9, FieldType::Integer, 2, true);
    const R beginMonth = prefNumber(db, 10);
    if (!beginMonth || *beginMonth < 1)
        return VersionCheck::NotAnAccountSet;

    CheckPrefField(db, 5, FieldType::Integer, 2, false);
    CheckPrefField(db, 6, FieldType::Integer, 2, false);
    const R currYear = prefNumber(db, 5), currPeriod = prefNumber(db, 6);
    if (!currYear || !currPeriod || *currPeriod < 1)
        return VersionCheck::NotAnAccountSet;
    // Periods compare as months; a period above 12 runs on into the next year.
    const auto monthIndex = [](std::int64_t year, std::int64_t period) { return year * 12 + period - 1; };
    // The current period may equal the start period but not precede it. With the formula above,
    // period 13 of 2003 gives 2003 * 12 + 12 = 24048, the same as period 1 of 2004.
    if (monthIndex(*currYear, *currPeriod) < monthIndex(*startYear, *startPeriod))
        return VersionCheck::NotAnAccountSet;

    CheckPrefField(db, 12, FieldType::Integer, 2, false);
    const R levels = prefNumber(db, 12);
    if (!levels || *levels < 1 || *levels > 6)
        return VersionCheck::NotAnAccountSet;
    std::int64_t previous = 0;
    // Field 12 holds the number of levels and fields 13 to 18 their lengths, so the limit of 6
    // above keeps 12 + k within that block. Fields beyond the stored count are not looked at.
    for (int k = 1; k <= *levels; ++k) {
        CheckPrefField(db, 12 + k, FieldType::Integer, 2, false);
        const R length = prefNumber(db, 12 + k);
        if (!length || *length <= 0 || *length > 15)
            return VersionCheck::NotAnAccountSet;
        // Lengths must rise strictly from level to level: 4, 6, 8 passes, while 4, 4 stops at the
        // second level.
        if (k > 1 && *length <= previous)
            return VersionCheck::NotAnAccountSet;
        previous = *length;
    }

    CheckPrefField(db, 19, FieldType::Text, 3, false);
    CheckPrefField(db, 20, FieldType::Text, 15, false);
    CheckPrefField(db, 21, FieldType::Text, 15, false);
    for (int i = 24; i <= 29; ++i)
        CheckPrefField(db, i, FieldType::Text, 15, true);
    CheckPrefField(db, 30, FieldType::Text, 15, false);
    CheckPrefField(db, 31, FieldType::Text, 15, true);
    for (int i : {37, 38, 40, 41})
        CheckPrefField(db, i, FieldType::Boolean, 1, false);
    if (DriftRegime) {
        CheckPrefField(db, 42, FieldType::Boolean, 1, false);
        CheckPrefField(db, 43, FieldType::Boolean, 1, false);
    }
    return VersionCheck::Ok;
}

// Returns a read-only handle owned by the caller, or nullptr for a missing path, a folder or an
// unreadable file. The current error is cleared on failure, so a probe leaves no error behind for
// callers to show.
std::unique_ptr<Db> openQuietly(const QString& path) {
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto db = Db::open(path, Db::Options{Db::Mode::ReadOnly});
    ClearCurrentError();
    if (!db)
        return nullptr;
    // A file that is no database opens but fails its first read.
    if (!(*db)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"))) {
        ClearCurrentError();
        return nullptr;
    }
    return std::move(*db);
}

bool hasTables(Db& db, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!db.tableExists(QString::fromLatin1(name)))
            return false;
    return true;
}

// dBase tables of a DOS-generation set: "<NAME>.DBF" in any letter case.
bool folderHasDbf(const QString& folder, std::initializer_list<const char*> names) {
    // The folder is listed once and compared without regard to case, so "gldeal.dbf" answers for
    // GLDEAL. All the names must be present.
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const char* name : names) {
        const QString wanted = QString::fromLatin1(name) + QStringLiteral(".DBF");
        bool found = false;
        for (const QString& f : files)
            found = found || f.compare(wanted, Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    return true;
}

bool hasStockType(Db& db) {
    return db.columnExists(QStringLiteral("ICStock"), QStringLiteral("FType"));
}

}  // namespace

// Compares one GLPref column with its expected type, width and null rule, and shows a message on a
// mismatch. It returns no verdict, and a column that is unknown or absent from the file is passed
// over without a message.
void CheckPrefField(Db& db, int index, int type, int size, bool nullAllowed) {
    db::KeepCurrentError keep;
    const QString column = prefColumn(index);
    if (column.isEmpty())
        return;
    const std::optional<ColumnInfo> info = db.columnInfo(kPref, column);
    if (!info)
        return;
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(db::QuoteColumn(column)));
    // A failed read counts as null, so it is reported for a field that must hold a value and
    // tolerated for one that may be null.
    const bool isNull = !v || v->isMissing();
    const int actualType = engineType(*info);
    const int actualSize = engineSize(*info);
    // Size matters for text alone; for the other types engineSize derives it from the type already
    // compared.
    const bool passes = actualType == type && (type != FieldType::Text || actualSize == size) &&
                        (nullAllowed || !isNull);
    if (passes)
        return;
    // The parts are joined without separators: index, actual and expected type, actual and
    // expected size, null rule, null state. A filled text field 19 of width 10 instead of 3, nulls
    // not allowed, starts with "GLPref19" and ends in "1030False" after the two type codes.
    const QString text = kPref + QString::number(index) + QString::number(actualType) +
                         QString::number(type) + QString::number(actualSize) + QString::number(size) +
                         QString::number(nullAllowed ? -1 : 0) +
                         (isNull ? QStringLiteral("True") : QStringLiteral("False"));
    common::ShowMessageBox(text, 64, QString::fromUtf8("信息提示"));
}

namespace {

// Tests run from the general to the particular, and the first refusal ends them. Expects a caller
// that handles transactions and lock errors, as CheckAccountSetVersion does.
std::int16_t checkVersion(Db& db) {
    if (!db.tableExists(kPref))
        return VersionCheck::NotAnAccountSet;
    auto rows = db.scalar(QStringLiteral("SELECT count(*) FROM GLPref"));
    // A GLPref table without a row is refused here, before the field checks read from it.
    if (!rows || rows->toInt() < 1)
        return VersionCheck::NotAnAccountSet;
    CheckPrefField(db, 0, FieldType::Integer, 2, false);

    if (db.columnExists(kPref, QStringLiteral("FDBName"))) {
        auto kind = db.scalar(QStringLiteral("SELECT FDBName FROM GLPref"));
        if (!kind)
            return VersionCheck::NotAnAccountSet;
        if (!kind->isMissing() && !acceptedKind(kind->toText())) {
            // "Kestrel" is rewritten to "Plume", which acceptedKind knows, so the next check of
            // the file passes without a write. This needs a writable handle; a failed update
            // refuses the file.
            if (kind->toText() != QLatin1String("Kestrel"))
                return VersionCheck::OtherKind;
            if (!db.exec(QStringLiteral("UPDATE GLPref SET FDBName = ?"), {QStringLiteral("Plume")}))
                return VersionCheck::NotAnAccountSet;
        }
    }

    const auto version = prefNumber(db, 0);
    if (!version)
        return VersionCheck::NotAnAccountSet;
    // Only an exact match goes on to the range checks. A higher number is reported as Newer, a
    // lower one as OtherKind.
    if (*version > kCurrentDbVersion)
        return VersionCheck::Newer;
    if (*version < kCurrentDbVersion)
        return VersionCheck::OtherKind;

    // An absent or null program number is accepted; a stored one must be 1 or 31.
    if (auto program = prefValue(db, 1); program && !program->isMissing()) {
        const auto p = program->toInt();
        if (p != 1 && p != 31)
            return VersionCheck::NotAnAccountSet;
    }
    return checkRanges(db);
}

}  // namespace

std::int16_t CheckAccountSetVersion(Db& db) {
    db::KeepCurrentError keep;
    // Cleared so that a lock error left from earlier work cannot turn a NotAnAccountSet result
    // into Busy further down.
    ClearCurrentError();
    // The whole check reads one state of the file: a catalogue probe that
    // waited out another workstation's write lock would otherwise read as a
    // missing table.  Waiting out the lock before the first read says the
    // file is busy, not broken.
    const bool ownSnapshot = !db.inTransaction();
    // A caller's own transaction is used as it is and left open. Otherwise one is started here,
    // and since a plain BEGIN in SQLite takes no snapshot yet, the read that follows is what fixes
    // the state seen by the checks.
    if (ownSnapshot) {
        if (!db.exec(QStringLiteral("BEGIN")))
            return VersionCheck::NotAnAccountSet;
        if (!db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"))) {
            // Read before the ROLLBACK, which could put its own outcome in place of this error.
            const bool locked = DbErrc::isLock(CurrentError().code);
            (void)db.exec(QStringLiteral("ROLLBACK"));
            return locked ? VersionCheck::Busy : VersionCheck::NotAnAccountSet;
        }
    }
    std::int16_t check = checkVersion(db);
    // A probe that met a lock looks like a missing table, so the error code is consulted before
    // the file is called no account set.
    if (check == VersionCheck::NotAnAccountSet && DbErrc::isLock(CurrentError().code))
        check = VersionCheck::Busy;
    // SQLite can end a transaction by itself after some errors, hence the inTransaction test
    // before COMMIT. The commit runs for refused files as well, and stores the kind if
    // checkVersion rewrote it.
    if (ownSnapshot && db.inTransaction() && !db.exec(QStringLiteral("COMMIT"))) {
        (void)db.exec(QStringLiteral("ROLLBACK"));
        // A failed commit replaces Ok alone; a refusal already found is the more telling answer
        // and stays.
        if (check == VersionCheck::Ok)
            check = DbErrc::isLock(CurrentError().code) ? VersionCheck::Busy : VersionCheck::NotAnAccountSet;
    }
    return check;
}

// Judges a file by path through a read-only handle that is closed on return. Version 1024 and the
// kind "Kestrel" are accepted at once; the rest goes through the full check.
std::int16_t CheckAccountSetKindReadOnly(const QString& path) {
    db::KeepCurrentError keep;
    auto db = openQuietly(path);
    if (!db || !db->tableExists(kPref))
        return VersionCheck::NotAnAccountSet;
    auto version = db->scalar(QStringLiteral("SELECT FDbVersion FROM GLPref"));
    if (version && !version->isMissing() && version->toInt() == 1024)
        return VersionCheck::Ok;
    // Answering for "Kestrel" here keeps checkVersion from reaching its UPDATE, which would fail
    // on a read-only handle.
    if (db->columnExists(kPref, QStringLiteral("FDBName"))) {
        auto kind = db->scalar(QStringLiteral("SELECT FDBName FROM GLPref"));
        if (kind && !kind->isMissing() && kind->toText() == QLatin1String("Kestrel"))
            return VersionCheck::Ok;
    }
    return CheckAccountSetVersion(*db);
}

// `path` is input and output. When a stored FDbVersion settles the answer, it keeps the file name;
// on the other roads it is cut to the folder with its trailing slash, or to empty when it has no
// slash. Callers that still need the file must pass a copy.
std::int16_t DetectAccountSetVersion(QString& path) {
    db::KeepCurrentError keep;
    std::int16_t v = 0;
    if (auto db = openQuietly(path)) {
        if (hasTables(*db, {"GLAcct", "GLPref"})) {
            auto stored = db->scalar(QStringLiteral("SELECT FDbVersion FROM GLPref"));
            if (stored && !stored->isMissing() && stored->isNumeric()) {
                // True when GLPref has both columns. Stored version 512 is split this way: FARAc
                // with FAPAc gives 768, otherwise FAssetAc with FDeprAc gives 592, otherwise it
                // stays 512.
                const auto has = [&](const char* a, const char* b) {
                    return db->columnExists(kPref, QString::fromLatin1(a)) &&
                           db->columnExists(kPref, QString::fromLatin1(b));
                };
                auto program = db->scalar(QStringLiteral("SELECT FProgramVersion FROM GLPref"));
                const std::int64_t p = program && !program->isMissing() ? program->toInt() : 0;
                switch (stored->toInt()) {
                case 512:
                    if (has("FARAc", "FAPAc")) return 768;
                    if (has("FAssetAc", "FDeprAc")) return 592;
                    return 512;
                // The same stored number is split by program number: 787 with program 15 becomes
                // 611, with 31 it stays 787. A program number outside the three gives -1.
                case 787: return p == 1 ? 531 : p == 15 ? 611 : p == 31 ? 787 : -1;
                case 800: return p == 1 ? 544 : p == 15 ? 624 : p == 31 ? 800 : -1;
                default: return std::int16_t(stored->toInt());
                }
            }
        }
        if (hasTables(*db, {"GLACNT", "RptCells", "GLPREF"}) && db->columnExists(kPref, QStringLiteral("FVersion"))) {
            auto fv = db->scalar(QStringLiteral("SELECT FVersion FROM GLPREF"));
            v = fv && !fv->isMissing() ? std::int16_t(fv->toInt()) : 0;
        }
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    path = slash < 0 ? QString() : path.left(slash + 1);
    if (path.isEmpty())
        return 0;
    // DBF tables in the folder take precedence over the FVersion value in `v`, which is returned
    // when neither pair is complete.
    if (folderHasDbf(path, {"GLDEAL", "GLPRG"}))
        return 64;
    if (folderHasDbf(path, {"GLTRM", "GLEMP"}))
        return 48;
    return v;
}

QString AccountSetKindName(const QString& path) {
    QString copy = path;
    const int a = DetectAccountSetVersion(copy);
    // `copy` still names the file if detection ended on a stored version. If it was cut to a
    // folder, openQuietly returns nullptr and the number alone decides the name.
    auto db = openQuietly(copy);
    if (db && db->columnExists(kPref, QStringLiteral("FDBName"))) {
        auto kind = db->scalar(QStringLiteral("SELECT FDBName FROM GLPref"));
        return kind ? kind->toText() : QString();
    }
    if (db && hasStockType(*db)) return QStringLiteral("Heron");
    // The limits are tested from the top down, so 787 gives Gorse, 611 gives Cobalt, 64 the DOS
    // name, and 531 falls through to Larch.
    if (a >= 768) return QStringLiteral("Gorse");
    if (a >= 592) return QStringLiteral("Cobalt");
    if (a < 256) return QString::fromUtf8("LarchDOS版");
    return QStringLiteral("Larch");
}

// Reads the number as four hexadecimal digits. 787 is 0x313 and gives "3.13"; 4611 is 0x1203 and
// gives "12.03". With both upper digits zero the third stands alone, so 64, or 0x40, gives "4".
QString VersionDigits(int b) {
    const int m = (b & 61440) / 4096;
    const int major = (b >> 8) & 15, minor = (b >> 4) & 15, last = b & 15;
    if (m != 0 || major != 0)
        return (m != 0 ? QString::number(m) : QString()) + QString::number(major) + QLatin1Char('.') +
               QString::number(minor) + QString::number(last);
    return QString::number(minor);
}

// Chooses the product by the same order of tests as AccountSetKindName, except that a file with an
// FDBName column gets this program's product name, whatever kind is stored. Version 531 without
// that column or the stock type ends in "2.13" after the Windows name.
QString AccountSetVersionText(const QString& path) {
    QString copy = path;
    const int b = DetectAccountSetVersion(copy);
    auto db = openQuietly(copy);
    QString product;
    if (db && db->columnExists(kPref, QStringLiteral("FDBName")))
        product = common::ProductName();
    else if (db && hasStockType(*db))
        product = QString::fromUtf8("Corvane财务软件Heron");
    else if (b >= 768)
        product = QString::fromUtf8("Corvane财务软件Gorse");
    else if (b >= 592)
        product = QString::fromUtf8("Corvane财务软件Cobalt");
    else if (b < 256)
        product = QString::fromUtf8("CorvaneLarch系统DOS版");
    else
        product = QString::fromUtf8("CorvaneLarch系统Windows版");
    return product + VersionDigits(b);
}

}  // namespace qb::admin
