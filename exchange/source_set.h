#pragma once
// The source account set of the imports from another set: choosing its
// file (never the open set itself, also not through a link) and the test
// that the current user is an administrator there too.  Password digests
// are salted per set, so the test asks the user's password once and checks
// it against the source's own row; the password is not kept.

#include <QString>
#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::exchange {

// Asks for the source file under the title ("引入凭证的源账套", ...); false
// when cancelled or when it is the open set ("不能从当前账套自身引入数据！").
bool ChooseSourceAccountSet(QString& path, const QString& title);

// True when `user` is found in the source's SysUsers with role 1 and the
// password given to the asker is his there.  The row is read again once the
// password is typed: what counts is the source as it is then.
bool CheckSourceSetAdministrator(Db& source, const QString& user);

// Asks the current user's password for the source set; nullopt when
// cancelled.  Tests install their own; the default is a password box.
using SourcePasswordAsker = std::function<std::optional<QString>(const QString& prompt)>;
void SetSourcePasswordAsker(SourcePasswordAsker asker);

inline constexpr char kPasswordMismatchText[] =
    "当前用户密码与指定账套密码不符。或者指定账套为旧版本升级账套，请在该账套中重建当前用户账号。";

}  // namespace qb::exchange
