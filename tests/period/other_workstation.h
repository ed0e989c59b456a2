#pragma once
// The other workstation of the tests in which a second workstation writes
// while the first one's question is open: this test program run again on the
// same file (the test OtherWorkstation.Acts).  It logs on as `user`, does
// one thing ("save", "post", "void N", "check", "uncheck") and ends; its
// "WS2 <outcome> | <what it was told>" line is returned without "WS2 ".

#include <QString>

namespace qb::test {

inline constexpr char kOtherSetVariable[] = "QB_WS2_SET";
inline constexpr char kOtherUserVariable[] = "QB_WS2_USER";
inline constexpr char kOtherActionVariable[] = "QB_WS2_ACTION";

QString RunOtherWorkstation(const QString& file, const QString& action, const QString& user = QStringLiteral("Manager"));
// The same for an action that ends with the process killed (kill -9 from
// inside, at a stage of its run): true when it died so.
bool RunOtherWorkstationToItsDeath(const QString& file, const QString& action);

}  // namespace qb::test
