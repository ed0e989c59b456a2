#pragma once
// AppSession: the record of the running program and its user.  Start-up fills
// the folder and date settings, the logon the user fields, the opening of an
// account set the account-set fields.  One instance: CurrentSession.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>

namespace qb::common {

struct AppSession {
    // The data folder, always ending in "/".
    QString programFolder;
    QString iniFileName;
    QString osVersion;

    // Date order: 1 day-month-year, 2 month-day-year, 3 year-month-day.
    int dateOrder = 3;
    QString dateSeparator = QStringLiteral("-");
    // The date pattern built from order and separator, in the formatter's
    // pattern language (platform/text/vb_format.h): "yyyy-mm-dd".
    QString dateFormat = QStringLiteral("yyyy-mm-dd");

    QString userName;
    QByteArray FbinPID;   // the user's 16-byte identity
    QByteArray FbinPWD;   // the user's 16-byte password digest
    std::int32_t FRole = 0;  // role bits; 1 = system administrator
    std::int32_t userNumber = 0;  // GLRight.FID: key of per-user settings

    // Account-code levels (up to six) and the cumulative code length of each
    // level: codeLengths[0] is the length of a first-level code.
    int codeLevels = 0;
    std::array<int, 6> codeLengths{};
    QString baseCurrency;
    std::int16_t regimeMode = 0;  // always 0: enterprise
    std::int16_t FIsTypeGH = 0;   // always 0
    std::int16_t depreciationOn = 0;  // -1 after opening; the advanced options turn it off

    bool isAdministrator() const { return (FRole & 1) != 0; }
};

extern AppSession CurrentSession;

// Date order and separator from the locale's short date format (a separator
// of two or more characters, or none, falls back to "/") and the date
// format built from them: order 3 with "-" gives "yyyy-mm-dd".
void InitDateSettings(AppSession& session, const QLocale& locale);

// The pattern of an order and separator: 1 "dd/mm/yyyy", 2 "mm/dd/yyyy",
// 3 "yyyy/mm/dd" (with the separator given).
QString DateFormatFor(int order, const QString& separator);

}  // namespace qb::common
