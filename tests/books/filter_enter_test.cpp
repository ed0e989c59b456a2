// Enter in the book filter dialogs: the general ledger's and the daily
// report's filters move on field by field as Tab does; every other filter
// takes Enter in a box as its 确定.
#include "tests/books/ledger_fixture.h"

#include "books/balances/frmAcctBal.h"
#include "books/balances/frmGenLdg.h"
#include "books/balances/frmTrialBal.h"
#include "books/counter/frmSideAcctSum.h"
#include "books/daily/frmDayRpt.h"
#include "books/items/frmObjGenLdg.h"
#include "books/items/frmObjItemBalRpt.h"
#include "books/items/frmObjSubRpt.h"
#include "books/quantity/frmQtyGenLdg.h"
#include "books/quantity/frmQtySubLdg.h"
#include "books/balances/balance_filters.h"
#include "books/counter/dlgSideAcSumFlt.h"
#include "books/daily/dlgLine.h"
#include "books/items/dlgAGLFilter.h"
#include "books/items/dlgObjBalFLT.h"
#include "books/items/dlgObjFLT.h"
#include "books/quantity/dlgQGLFilter.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/shell/filter_dialog.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qb::books {
namespace {

class FilterEnter : public test::LedgerFixture {};

template <class Window>
std::unique_ptr<FilterDialog> Made() {
    return std::unique_ptr<FilterDialog>(Window::makeFilterDialog());
}

// The boxes of the dialog the user can type into, on the page shown.
QList<QLineEdit*> Boxes(QWidget& dialog) {
    QList<QLineEdit*> boxes;
    for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->focusPolicy() != Qt::NoFocus)
            boxes << e;
    return boxes;
}

TEST_F(FilterEnter, EnterAcceptsUnlessTheDialogIsFilledFieldByField) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<FilterDialog>()> make;
        bool movesOn;
    } cases[] = {
        {"dlgSLFilter", Made<frmSubLdg>, false},
        {"dlgSideAcSumFlt", Made<frmSideAcctSum>, false},
        {"dlgGLFilter", Made<frmGenLdg>, true},
        {"dlgAcctBalFLT", Made<frmAcctBal>, false},
        {"dlgTBFilter", Made<frmTrialBal>, false},
        {"dlgAGLFilter", Made<frmObjGenLdg>, false},
        {"dlgObjBalFLT", Made<frmObjBal>, false},
        {"dlgObjFLT", Made<frmObjSubRpt>, false},
        {"dlgLine", Made<frmLine>, true},
        {"dlgQGLFilter", Made<frmQtyGenLdg>, false},
        {"dlgQSLFilter", Made<frmQtySubLdg>, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FilterDialog> d = c.make();
        ASSERT_TRUE(d);
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        const QList<QLineEdit*> boxes = Boxes(*d);
        ASSERT_FALSE(boxes.isEmpty());
        // Enter in every box: the dialog that moves on leaves the box and
        // stays open; every other one is left with OK.
        for (QLineEdit* box : boxes) {
            SCOPED_TRACE(box->objectName().toStdString());
            d->setTag(QString());
            d->show();
            box->setFocus();
            ui.clearRecords();
            QTest::keyClick(box, Qt::Key_Return);
            if (c.movesOn) {
                EXPECT_NE(d->tag(), QStringLiteral("OK"));
                EXPECT_TRUE(d->isVisible());
                EXPECT_NE(QApplication::focusWidget(), box);
            } else {
                EXPECT_EQ(d->tag(), QStringLiteral("OK"))
                    << (ui.boxes().empty() ? std::string() : ui.lastBox().prompt.toStdString());
                EXPECT_FALSE(d->isVisible());
            }
        }
    }
}

}  // namespace
}  // namespace qb::books
