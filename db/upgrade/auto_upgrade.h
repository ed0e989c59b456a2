#pragma once
// The automatic upgrade of an account set written by an older release.
//
// The opening of an account set runs it on the file, before attaching it:
//
//   std::int64_t stamp = 0;
//   const bool needed = AccountSetNeedsUpgrade(db, &stamp);
//   ... the opening's check for a newer writer (stamp > kCurrentWriterStamp) ...
//   if (needed && !ConfirmAccountSetUpgrade(stamp)) return false;   // "No"
//   if (needed && !RunAccountSetUpgrade(path, stamp)) return false; // stopped
//   ... attach; when `needed`, RepairAccountSetSchema() afterwards ...
//
// UpgradeAccountSetIfNeeded does the same minus the opening's own checks
// (the developer tool and tests use it).
//
// The upgrade is a fixed sequence of small steps (MainUpgradeSteps); each
// step tests before it acts, so an interrupted run is completed by the next
// opening, and the writer stamp is written only after the whole sequence went
// through.  No transaction spans it: each change stays in the file from the
// moment it is made.

#include "db/upgrade/upgrade_run.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}

namespace qb::db {

// The stamp the current release writes, as the date YYYYMMDD.
inline constexpr std::int64_t kCurrentWriterStamp = 20060418;
// A file stamped at or below this was never upgraded by a release that asked
// first: no question, no notice.
inline constexpr std::int64_t kSilentUpgradeStamp = 19900100;
inline constexpr char kWriterKindName[] = "Plume";

inline constexpr char kUpgradeQuestion[] =
    "系统将对正在打开的账套进行升级，在升级前您应该先对账套进行备份并确定没有其他操作员正在使用本账套。"
    "请您确认是否继续进行？";
inline constexpr char kUpgradeStatusText[] = "正在自动升级账套...";

// True when UpgradeAIS of VxwinStd.ini is 1: every opening upgrades, and the
// upgrade goes on past reported errors.
bool UpgradeForcedByIni();

// Decides whether the open file must be upgraded and gives its writer stamp
// (0 when the column is missing, empty or unreadable), by the stamp's value
// alone: a file whose upgrade was cut short has the column but an old or
// empty value.  A file without the stamp column gets it, with 0, before
// anything is asked.
bool AccountSetNeedsUpgrade(Db& db, std::int64_t* stamp);

// Asks the confirmation question when the file was stamped by a release that
// asked (stamp above kSilentUpgradeStamp); true when the upgrade may go on.
bool ConfirmAccountSetUpgrade(std::int64_t stamp);

// Adds the columns and tables of the latest releases (its own connection).
// False when it stopped at a reported failure; the upgrade then stops too.
bool UpgradeAccountSetColumns(const QString& path);

// The main sequence on the file (its own connection).  True when every step
// went through, or went on past errors because UpgradeAIS is 1.
bool UpgradeAccountSet(const QString& path);

// The cascade relation from custom reports to their cell data, for files
// stamped at or below kSilentUpgradeStamp.  Errors are ignored.
void AddReportCellRelation(const QString& path, std::int64_t stamp);

// Creates three small tables that may still be missing; reports its own
// errors, its result is not acted on.
bool AutoUpgradeDatabaseToEmbersyNoTable(const QString& path);

// Notice, column step, main sequence, report relation, last tables and the
// stamps, in that order.  False when the column step or the main sequence
// stopped: the file then keeps its old stamp and the next opening upgrades
// it again.
bool RunAccountSetUpgrade(const QString& path, std::int64_t stamp);

// Test hook: called with every connection the upgrade opens, right after it
// is opened (failure injection, statement tracing).  Unset in the program.
void SetUpgradeConnectionHook(std::function<void(Db&)> hook);

enum class UpgradeOutcome { NotNeeded, Declined, Failed, Upgraded };
// Opens the file, decides, asks, and runs the upgrade.
UpgradeOutcome UpgradeAccountSetIfNeeded(const QString& path);

}  // namespace qb::db
