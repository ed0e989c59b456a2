/*
 * Loads and saves the workstation's SysOpt switches for the two options dialogs. A switch is on
 * when its text equals 1 as a number, and CalcAllPay's raw text travels along from load to save,
 * so that WriteCalcAllPay() can tell a turned box from an untouched one.
 */
#include "app/options/advanced_sysopt.h"

#include "common/messages.h"
#include "db/ini_settings.h"

namespace qb::app {

namespace {

// "1", " 1", "1.0" are 1; anything that is not a number reads as 0.
bool equalsOne(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value == 1.0;
}

bool equalsOne(const db::IniKey& key) {
    return equalsOne(db::ReadStdIni(key));
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

SystemSettings LoadSystemSettings() {
    SystemSettings s;
    s.showDetailErrors = equalsOne(db::StdIni::ShowDetailErrMsg);
    s.upgradeAis = equalsOne(db::StdIni::UpgradeAIS);
    s.calcAllPayText = ReadCalcAllPayText();
    s.calcAllPay = equalsOne(s.calcAllPayText);
    return s;
}

void SaveSystemSettings(const SystemSettings& s) {
    common::ShowDetailErrors = s.showDetailErrors ? 1 : 0;
    db::WriteStdIni(db::StdIni::UpgradeAIS, Value(flagText(s.upgradeAis)));
    db::WriteStdIni(db::StdIni::ShowDetailErrMsg, Value(flagText(s.showDetailErrors)));
    WriteCalcAllPay(s.calcAllPay, s.calcAllPayText);
}

bool ReadCalcAllPay() {
    return equalsOne(db::StdIni::CalcAllPay);
}

QString ReadCalcAllPayText() {
    return db::ReadStdIni(db::StdIni::CalcAllPay);
}

void WriteCalcAllPay(bool on, const QString& loadedText) {
    // A loaded " 1" with the box still ticked goes back as " 1"; a loaded "2" with the box now
    // ticked compares false with true and becomes "1".
    const bool unchanged = equalsOne(loadedText) == on;
    db::WriteStdIni(db::StdIni::CalcAllPay, Value(unchanged ? loadedText : flagText(on)));
}

}  // namespace qb::app
