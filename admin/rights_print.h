#pragma once
// The rights print window (frmPrintRight, "打印用户权限"): the account set's
// users against the legacy rights words of GLRight, one row per user, one
// column per right, a tick where the user holds it.
#include "platform/sql/db.h"

#include <QByteArray>
#include <QDialog>
#include <cstdint>
#include <vector>

namespace qb {
class LedgerGrid;
}

namespace qb::admin {

// One printed right: the word it lives in and the bit tested (0 = lowest).
struct PrintedRight {
    enum Word { Right, Right2, RightTR };
    Word word;
    int bit;
    const char* name;
};
// Grid columns 2 to 47, in order.
const std::vector<PrintedRight>& PrintedRights();

struct UserRights {
    QString name;
    bool hasRow = false;
    std::uint32_t right = 0, right2 = 0, rightTR = 0;
};
// The users of the set in primary-key order with their rights words.
std::vector<UserRights> LoadUserRights(Db& db);

inline constexpr int kRightsHeadingRows = 7;
inline constexpr int kRightsColumns = 54;

// Row texts: rows 1 to 7 the names written downwards, then one per user.
QString RightsRowText(const std::vector<UserRights>& users, int row);

class frmPrintRight : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintRight(Db& db, QWidget* parent = nullptr);
    LedgerGrid& ledger() { return *m_grid; }
    // "打印预览": page setup, then preview.  "打印并退出": page setup, print, close.
    void printPreview();
    void printAndExit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    LedgerGrid* m_grid;
    std::vector<UserRights> m_users;
};

}  // namespace qb::admin
