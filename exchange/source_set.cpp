/*
 * Picks the source file for an import from another account set and tests that a user is an
 * administrator there. The choice refuses the set that is open now. The test reads the user's row,
 * asks the password through the function installed by SetSourcePasswordAsker, then reads the row
 * again and lets the second reading decide. With no function installed the test fails without a
 * question.
 */
#include "exchange/source_set.h"

#include "admin/admin_globals.h"
#include "admin/password.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "exchange/description_import.h"
#include "platform/sql/db.h"

#include <QFileInfo>

namespace qb::exchange {

namespace {

SourcePasswordAsker& passwordAsker() {
    static SourcePasswordAsker asker;
    return asker;
}

// Canonical paths resolve links, so a link to the open set is recognised. They are empty for a
// file that does not exist; then the absolute names are compared, ignoring case.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a.trimmed()), fb(b.trimmed());
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath().compare(fb.absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

}  // namespace

void SetSourcePasswordAsker(SourcePasswordAsker asker) { passwordAsker() = std::move(asker); }

bool ChooseSourceAccountSet(QString& path, const QString& title) {
    const QString chosen = ChooseSourceSet(title).trimmed();
    if (chosen.isEmpty())
        return false;
    // With no set open there is nothing to collide with; path is assigned only after this test, so
    // a refused choice leaves the caller's value alone.
    if (Db* open = db::CurrentDb(); open && SameFile(chosen, open->path())) {
        common::ShowInfo(QStringLiteral("不能从当前账套自身引入数据！"));
        return false;
    }
    path = chosen;
    return true;
}

bool CheckSourceSetAdministrator(Db& source, const QString& user) {
    if (!source.tableExists(QStringLiteral("SysUsers"))) {
        common::ShowInfo(QStringLiteral("指定账套不是") + admin::ProductTitle() +
                         QStringLiteral("的账套。请稍后打开该账套一次以完成自动升级。"));
        return false;
    }
    // The user's row: nullopt when it cannot be read (reported), an empty
    // value when the user is missing there.
    struct Row {
        bool found = false;
        std::int64_t role = 0;
        Value digest;
    };
    auto read = [&]() -> std::optional<Row> {
        auto failed = [] {
            common::ReportError(QStringLiteral("在判断当前用户是否是指定账套管理员时发生错误。"));
            return std::nullopt;
        };
        // A null role reads as 0, which is not 1, and is therefore refused.
        auto q = source.prepare(QStringLiteral("SELECT coalesce(FRole, 0), FbinPWD FROM SysUsers WHERE FUser = ?"));
        if (!q)
            return failed();
        q->bind(1, user);
        auto row = q->next();
        if (!row)
            return failed();
        if (!*row)
            return Row{};
        return Row{true, q->getInt(0), q->value(1)};
    };
    auto administrator = [&](const Row& row) {
        if (!row.found)
            return false;
        if (row.role != 1) {
            common::ShowInfo(QStringLiteral("当前的用户账号不是指定账套的管理员。"));
            return false;
        }
        return true;
    };
    // This first reading spares the question to a user who would be refused anyway.
    const std::optional<Row> before = read();
    if (!before || !administrator(*before) || !passwordAsker())
        return false;
    const std::optional<QString> typed = passwordAsker()(QStringLiteral("请输入您在源账套中的密码："));
    if (!typed)
        return false;
    // The source belongs to other workstations too: its administrator may
    // have changed this user's password or role while the question was
    // open.  The password is checked against what the source holds now.
    const std::optional<Row> now = read();
    if (!now || !administrator(*now))
        return false;
    // The digest comes from the second reading; using the first would accept a password replaced
    // meanwhile.
    if (!admin::VerifyPassword(now->digest, *typed)) {
        common::ShowInfo(QString::fromUtf8(kPasswordMismatchText));
        return false;
    }
    return true;
}

}  // namespace qb::exchange
