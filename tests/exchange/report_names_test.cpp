// Report names of the import from another set: a taken name gets the next
// free one, a long one is cut first, trailing digits count on.
#include "tests/exchange/exchange_fixture.h"

#include "exchange/report_import.h"
#include "platform/sql/db.h"
#include "reports/report_storage.h"

#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

class ReportNames : public test::ExchangeFixture {};

TEST_F(ReportNames, TakenNamesGetTheNextFreeOne) {
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01");  // 28 characters
    const QStringList names{QStringLiteral("月报"), QStringLiteral("季报2023"), longName};
    for (const QString& file : {source, target}) {
        openSet(file);
        ASSERT_TRUE(reports::EnsureReportTables(*db).ok());
        for (const QString& n : names)
            ASSERT_TRUE(db->exec("INSERT INTO GLRpt (FRptName, FRptType, FRptData) VALUES (?, 0, ?)", {n, QByteArray("x")}).ok());
    }
    ASSERT_TRUE(db->exec("INSERT INTO GLRpt (FRptName, FRptType, FRptData) VALUES ('月报_001', 0, 'x')").ok());
    ASSERT_EQ(ImportReportsFromSet(*db, source), 3) << ui.prompts().join("|").toStdString();
    for (const QString& expected : {QStringLiteral("月报_002"), QStringLiteral("季报2024"), QString(longName.left(26) + "_001")})
        EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {expected}), 1) << expected.toStdString();
}

}  // namespace
}  // namespace qb::exchange
