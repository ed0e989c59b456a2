#pragma once
// The workstation switches of VxwinStd.ini, section SysOpt, that the system
// settings dialog and the advanced options dialog edit.  They belong to the
// workstation, not to an account set, so they need no open set.

#include <QString>

namespace qb::app {

struct SystemSettings {
    bool showDetailErrors = false;  // ShowDetailErrMsg
    bool upgradeAis = false;        // UpgradeAIS
    bool calcAllPay = true;         // CalcAllPay
    // CalcAllPay's text as loaded ("1" when the key is missing).
    QString calcAllPayText = QStringLiteral("1");
};

// Each switch is on when the numeric value of its text is 1; missing keys
// take their defaults ("0", "0", "1").
SystemSettings LoadSystemSettings();
// Writes the three keys and makes the program-wide ShowDetailErrors follow
// at once, so the next error report of this run obeys it.  The two shown
// switches are written as "1" or "0", CalcAllPay as WriteCalcAllPay does.
// Write failures are skipped silently.
void SaveSystemSettings(const SystemSettings& settings);

// CalcAllPay alone (the advanced options dialog edits it too).  Its box is
// ticked for 1 only, but payroll keeps the pay data of staff who left or
// are disabled for any value but 0, so a box left as it was loaded writes
// the loaded text back unchanged ("2" stays "2"); only a box the user
// turned writes "1" or "0".
bool ReadCalcAllPay();
QString ReadCalcAllPayText();
void WriteCalcAllPay(bool on, const QString& loadedText);

}  // namespace qb::app
