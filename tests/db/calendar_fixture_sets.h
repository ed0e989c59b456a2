/*
 * Creates an empty schema with one settings row, then lets a test fill the other tables one row at
 * a time. MakeFixtureSet comes first and hands over the owning pointer; the Add helpers take the
 * open database by reference and go through Exec, which turns a rejected statement into a test
 * failure that names the SQL. Nothing is shared between sets: each lives as long as the pointer
 * its test holds.
 */
#pragma once
// A small account set in memory for the calendar, account-code, lookup and
// base-data list tests: GLPref with the calendar, code and special-account
// fields, GLPeriod, the chart of accounts, item classes, items, currencies,
// settlement methods and the group control table, each with the columns the
// code under test reads.  Header-only so that the db and basedata test
// programs share it.

#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace qb::test {

// GLPref has no key, so nothing here stops a second row; tests change the single row by UPDATE
// without a WHERE. NOCASE makes codes equal whatever their ASCII letter case, so 'a01' and 'A01'
// collide as account keys. SQLite does not enforce the width in a type such as TEXT(15).
inline constexpr char kFixtureTables[] = R"(
CREATE TABLE GLPref (
    FCompany TEXT(100), FCurrYear INTEGER, FCurrPeriod INTEGER, FPeriodByMonth INTEGER,
    FDaysPerPeriod INTEGER, FPeriodsPerYear INTEGER, FAcctYearBeginMonth INTEGER,
    FAcctYearBeginDay INTEGER, FAcLevels INTEGER, fAcLen1 INTEGER, FAcLen2 INTEGER,
    FAcLen3 INTEGER, FAcLen4 INTEGER, FAcLen5 INTEGER, FAcLen6 INTEGER, FBaseCy TEXT(3),
    FCashAc TEXT(15), FBankAc TEXT(15), FAssetAc TEXT(15), FDeprAc TEXT(15), FARAc TEXT(15),
    FAPAc TEXT(15), FPurchaseAc TEXT(15), FCostDiffAc TEXT(15), FPurchaseTaxAc TEXT(15),
    FSaleTaxAc TEXT(15), FEarnAc TEXT(15), FTRClosedDate DATE);
CREATE TABLE GLPeriod (
    FYear INTEGER NOT NULL, FPeriod INTEGER NOT NULL, FStartDate DATE, FEndDate DATE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FPeriod));
CREATE TABLE GLAcct (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FAcctName TEXT(60), FHelperCode TEXT(15),
    FClsID INTEGER, FMutiCls YESNO, FCustomer YESNO, FDepartment YESNO, FEmployee YESNO,
    FForCy TEXT(3), FDC TEXT(1), FGroup INTEGER, FDeleted YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID));
CREATE INDEX GLAcct_HelperCode ON GLAcct (FHelperCode);
CREATE TABLE GLCls (
    FClsID INTEGER NOT NULL, FClsName TEXT(40), FObjTableName TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FClsID));
CREATE TABLE GLObj (
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FObjName TEXT(60),
    FDeleted YESNO, FParentID TEXT(20) COLLATE NOCASE, FLevel INTEGER, FDetail YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID));
CREATE TABLE GLCy (
    FCyID TEXT(3) COLLATE NOCASE NOT NULL, FCyName TEXT(20), FOper TEXT(1), FBegRate DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FCyID));
CREATE TABLE GLSettle (
    FSettCode TEXT(10) COLLATE NOCASE NOT NULL, FSettName TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FSettCode));
)";

// An empty set with one GLPref row: natural months from 1 January of
// `year`, code levels 3/5/7, base currency RMB.
inline std::unique_ptr<Db> MakeFixtureSet(int year = 2024) {
    // Null comes back only when opening fails. A failed script or insert further down marks the
    // test as failed but still returns the set.
    auto opened = Db::openMemory();
    if (!opened) {
        ADD_FAILURE() << "cannot open an in-memory database: " << opened.error().text.toStdString();
        return nullptr;
    }
    std::unique_ptr<Db> db = std::move(*opened);
    auto made = db->execScript(QString::fromUtf8(kFixtureTables));
    EXPECT_TRUE(made.ok()) << made.error().text.toStdString();
    // FDaysPerPeriod and FPeriodsPerYear stay null, as do the special accounts and FTRClosedDate.
    // A test that switches FPeriodByMonth away from -1 has to set the ones its mode reads.
    auto row = db->exec(
        QStringLiteral("INSERT INTO GLPref (FCompany, FCurrYear, FCurrPeriod, FPeriodByMonth, "
                       "FAcctYearBeginMonth, FAcctYearBeginDay, FAcLevels, fAcLen1, FAcLen2, "
                       "FAcLen3, FBaseCy) VALUES ('test', ?, 1, -1, 1, 1, 3, 3, 5, 7, 'RMB')"),
        {Value(year)});
    EXPECT_TRUE(row.ok()) << row.error().text.toStdString();
    return db;
}

// EXPECT records the failure and the test goes on, so later mismatches may only be consequences of
// the first message.
inline void Exec(Db& db, const QString& sql, const Params& params = {}) {
    auto r = db.exec(sql, params);
    EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().text.toStdString();
}

inline void AddAccount(Db& db, const QString& code, const QString& name,
                       const QString& helper = QString(), bool multiClass = false) {
    Exec(db,
         QStringLiteral("INSERT INTO GLAcct (FAcctID, FAcctName, FHelperCode, FMutiCls) "
                        "VALUES (?, ?, ?, ?)"),
         {Value(code), Value(name), helper.isEmpty() ? Value::null() : Value(helper),
          Value(multiClass)});
}

inline void AddClass(Db& db, int id, const QString& name) {
    Exec(db, QStringLiteral("INSERT INTO GLCls (FClsID, FClsName) VALUES (?, ?)"),
         {Value(id), Value(name)});
}

// The key is class and code together, so two classes may use the same code. FParentID stays null:
// the level is stored as given and not derived from a parent.
inline void AddItem(Db& db, int cls, const QString& code, const QString& name,
                    bool detail = true, bool deleted = false, int level = 1) {
    Exec(db,
         QStringLiteral("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted, FLevel) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {Value(cls), Value(code), Value(name), Value(detail), Value(deleted), Value(level)});
}

inline void AddCurrency(Db& db, const QString& code, const QString& name) {
    Exec(db, QStringLiteral("INSERT INTO GLCy (FCyID, FCyName) VALUES (?, ?)"),
         {Value(code), Value(name)});
}

// An invalid QDate is stored as NULL, which is how a test makes a period with a missing bound.
inline void AddPeriod(Db& db, int year, int period, const QDate& from, const QDate& to) {
    Exec(db,
         QStringLiteral("INSERT INTO GLPeriod (FYear, FPeriod, FStartDate, FEndDate) "
                        "VALUES (?, ?, ?, ?)"),
         {Value(year), Value(period), from.isValid() ? Value(from) : Value::null(),
          to.isValid() ? Value(to) : Value::null()});
}

}  // namespace qb::test
