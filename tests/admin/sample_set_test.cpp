// The sample account set of a first start: made from the template by the
// built-in user, proposed by the logon, and opened like any set.
#include "admin/account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "tests/admin/admin_fixture.h"

#include <QFile>

namespace qb::admin {
namespace {

using SampleSet = test::AdminFixture;

TEST_F(SampleSet, TheFirstStartMakesTheSampleWhichTheLogonProposesAndWhichOpens) {
    ASSERT_FALSE(QFile::exists(SampleAccountSetPath()));
    QString user, set;
    EXPECT_FALSE(LastLogon(&user, &set));  // nobody has logged on yet

    ASSERT_TRUE(EnsureSampleAccountSet(*ManagerDb(), true));
    ASSERT_TRUE(QFile::exists(SampleAccountSetPath()));
    ASSERT_TRUE(LastLogon(&user, &set));
    EXPECT_EQ(user, QStringLiteral("Manager"));
    EXPECT_EQ(set, SampleAccountSetPath());
    EXPECT_TRUE(ui.boxes().empty());

    ASSERT_TRUE(OpenAccountSet(set, true));
    EXPECT_EQ(db::GetPref(2).toText(), QStringLiteral("样例公司"));
    CloseCurrentAccountSet(true, true);
}

TEST_F(SampleSet, ALaterStartOrAnExistingFileLeavesItAlone) {
    ASSERT_TRUE(EnsureSampleAccountSet(*ManagerDb(), false));
    EXPECT_FALSE(QFile::exists(SampleAccountSetPath()));

    QFile own(SampleAccountSetPath());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the user's own file");
    own.close();
    ASSERT_TRUE(EnsureSampleAccountSet(*ManagerDb(), true));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("the user's own file"));
}

}  // namespace
}  // namespace qb::admin
