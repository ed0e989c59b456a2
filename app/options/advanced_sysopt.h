#pragma once
// The workstation switches of VxwinStd.ini, section SysOpt, that the system
// settings dialog and the advanced options dialog edit.  They belong to the
// workstation, not to an account set, so they need no open set.

namespace qb::app {

struct SystemSettings {
    bool showDetailErrors = false;  // ShowDetailErrMsg
    bool upgradeAis = false;        // UpgradeAIS
    bool calcAllPay = true;         // CalcAllPay
};

// Each switch is on when the numeric value of its text is 1; missing keys
// take their defaults ("0", "0", "1").
SystemSettings LoadSystemSettings();
// Writes the three keys as "1" or "0" and makes the program-wide
// ShowDetailErrors follow at once, so the next error report of this run
// obeys it.  Write failures are skipped silently.
void SaveSystemSettings(const SystemSettings& settings);

// CalcAllPay alone (the advanced options dialog edits it too).
bool ReadCalcAllPay();
void WriteCalcAllPay(bool on);

}  // namespace qb::app
