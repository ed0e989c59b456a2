// Commands reached while a cell of the initial-data window is being typed,
// the focus left in its editor (a tool, a key, a menu of the frame): each
// takes the typed value into the opening data before it reads them, as
// Enter would.  On a set made by CreateAccountSet, started in period 4.
#include "tests/opening/opening_set_fixture.h"

#include "opening/dlgCloseInit.h"
#include "opening/frmInitData.h"
#include "opening/init_rows.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using midyear::U;

// Runs `step` on the first modal dialog of the type once it shows, until
// the watch goes (at the end of the scope it was made in).
template <class D>
class OnModal {
public:
    explicit OnModal(std::function<void(D&)> step) : m_alive(std::make_shared<bool>(true)) { poll(step, m_alive); }
    ~OnModal() { *m_alive = false; }

private:
    static void poll(std::function<void(D&)> step, std::shared_ptr<bool> alive) {
        if (!*alive)
            return;
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            *alive = false;
            step(*d);
            return;
        }
        QTimer::singleShot(10, [step, alive] { poll(step, alive); });
    }
    std::shared_ptr<bool> m_alive;
};

class TypedCellCommands : public OpeningSetFixture {
protected:
    // The stored figure of the account row (FBal or a For column), as the
    // table keeps it.
    std::string stored(const char* acct, const char* cy, const char* column) {
        const opening::InitRows rows =
            opening::LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?",
                                  {QString::fromLatin1(acct), QString::fromLatin1(cy)})
                .valueOr({});
        if (rows.empty())
            return "no row";
        const int c = QString::fromLatin1(column) == QLatin1String("FBalFor") ? opening::kBalFor : opening::kBal;
        return rows.begin()->second.v[size_t(c)].toString(2).toStdString();
    }
    // Shows the page and types the text into the cell without leaving it.
    void typeWithoutEnter(opening::frmInitData& w, K kind, const char* acct, int col, const char* text) {
        const int page = w.FindPageIndex(kind, {});
        ASSERT_GE(page, 0);
        w.pageList()->setCurrentIndex(page);
        int row = 0;
        for (int r = 1; r <= int(w.page().rows.size()); ++r)
            if (w.page().rows[size_t(r - 1)].key.acct == QLatin1String(acct))
                row = r;
        ASSERT_GT(row, 0) << acct;
        EntryGrid* g = w.grid();
        if (!w.isActiveWindow()) {
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        g->setFocus();
        g->setActiveCell(row, col);
        // Key by key: the first key opens the cell's editor, which takes the rest.
        for (const QChar ch : QString::fromLatin1(text))
            QTest::keyClicks(focused(g), QString(ch));
        ASSERT_TRUE(g->editMode()) << acct << " took no input";
    }
    static QWidget* focused(QWidget* fallback) {
        return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    }
};

TEST_F(TypedCellCommands, EachCommandTakesTheValueBeingTyped) {
    ASSERT_TRUE(make(4)) << ui.prompts().join("|").toStdString();
    // An open-item account kept with quantities and no items: its quantity
    // balance is typed on the quantity page and checked against its open
    // items (none) by 往来数量检查.
    ASSERT_TRUE(midyear::ChangeChartAccount(*db, "1131", [](basedata::AccountRecord& r) {
        r.trans = true;
        r.qtyAux = true;
        r.qtyUnit = U("件");
    }));
    opening::frmInitData w(*db);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // F8 on the cell (a double-click: an account without items or open
    // items opens nothing).
    typeWithoutEnter(w, K::Base, "100201", 9, "500");
    QTest::keyClick(focused(w.grid()), Qt::Key_F8);
    EXPECT_EQ(stored("100201", "RMB", "FBal"), "500.00");
    EXPECT_FALSE(w.grid()->editMode());

    // The tool 往来数量检查: it finds the typed 5 against no open items.
    typeWithoutEnter(w, K::Quantity, "1131", 8, "5");
    bool listed = false;
    ui.clearRecords();
    QAction* check = w.childBar()->tool(QStringLiteral("Toolbar"), QStringLiteral("VerifyInitQty"));
    ASSERT_TRUE(check);
    {
        const OnModal<QDialog> list([&](QDialog& d) {
            listed = d.objectName() == QLatin1String("dlgInitQtyBalVerify");
            d.reject();
        });
        check->trigger();
    }
    EXPECT_EQ(stored("1131", "*", "FBalFor"), "5.00");
    EXPECT_TRUE(listed) << ui.prompts().join("|").toStdString();

    // 启用账套 from the frame's menu: the dialog opens on the typed value.
    typeWithoutEnter(w, K::Base, "100201", 9, "800");
    std::string whenAsked = "not asked";
    {
        const OnModal<opening::dlgCloseInit> dialog([&](opening::dlgCloseInit& d) {
            whenAsked = stored("100201", "RMB", "FBal");
            d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        opening::OpenEnableAccountSet();
    }
    EXPECT_EQ(whenAsked, "800.00");
    EXPECT_FALSE(db->scalar("SELECT FClosed FROM GLPref")->toBool());
}

}  // namespace
}  // namespace qb::test
