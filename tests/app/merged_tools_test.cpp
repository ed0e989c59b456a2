// A document window merged into the frame shows each command once: the
// frame's menu item gives way to the window's own of the same caption
// (whatever its tool name), and a window's tool band leaves out what the
// frame's tool bars already carry for it.

#include "admin/frmOperationLog.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/frmContract.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "platform/command_bar/command_bar.h"
#include "tests/app/frame_fixture.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

class MergedTools : public test::FrameFixture {
protected:
    // The shown items of a menu of the frame as the user sees it: captions
    // in order, separators left out.
    QStringList shownItems(const QString& band) const {
        QStringList out;
        QMenu* menu = frame->bar().menu(band);
        if (!menu)
            return out;
        Q_EMIT menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                out << a->text();
        return out;
    }
    // The captions of the shown items that carry the access key `letter`.
    QStringList itemsWithKey(const QString& band, QChar letter) const {
        QStringList out;
        for (const QString& caption : shownItems(band))
            if (caption.contains(QStringLiteral("&") + letter, Qt::CaseInsensitive))
                out << caption;
        return out;
    }
    // Every shown button of the frame's and the merged window's tool bars,
    // by caption.
    QStringList shownButtons() const {
        QStringList out;
        for (const CommandBar* b : {static_cast<const CommandBar*>(&frame->bar()), static_cast<const CommandBar*>(frame->bar().mergedChild())}) {
            if (!b)
                continue;
            for (const QString& band : b->bandNames()) {
                if (b->bandKind(band) != CommandBar::BandKind::ToolBar || !b->isBandVisible(band))
                    continue;
                for (const QString& tool : b->toolNames(band))
                    if (b->isVisible(band, tool))
                        out << b->caption(band, tool);
            }
        }
        return out;
    }
};

// The contract journal's 编辑 menu has its own 新增(&N): the frame's 新增(&A)
// is not beside it, so once the initialisation is over 兑现合同(&A) is the
// only item Alt+E, A can reach.
TEST_F(MergedTools, TheContractJournalsEditMenuShowsOneNew) {
    run(QStringLiteral("STM"), QStringLiteral("mnuMCTInit"));
    auto* journal = frame->findChild<contacts::frmContract*>();
    ASSERT_TRUE(journal);
    const QStringList items = shownItems(QStringLiteral("mnuEdit"));
    EXPECT_EQ(items.filter(QStringLiteral("新增")), QStringList{QStringLiteral("新增(&N)")}) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("修改(&O)...")));

    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal->Bar_Click(QStringLiteral("EndInit")));
    ASSERT_TRUE(contacts::ContractInitClosed(*db::CurrentDb()));
    EXPECT_EQ(itemsWithKey(QStringLiteral("mnuEdit"), QLatin1Char('A')), QStringList{QStringLiteral("兑现合同(&A)")});

    // The frame's tool bar runs the journal's 新增, and each button is there once.
    const QStringList buttons = shownButtons();
    for (const char* caption : {"打印", "预览", "新增", "删除", "修改", "过滤"})
        EXPECT_EQ(buttons.count(QString::fromUtf8(caption)), 1) << caption << " in " << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("兑现")));
}

// The log viewer's strip keeps 关闭: 过滤, 打印 and 预览 are the frame's
// buttons, which run the viewer's commands.
TEST_F(MergedTools, TheLogViewersStripDoesNotRepeatTheFramesButtons) {
    run(QStringLiteral("MAIN"), QStringLiteral("mnuWAdminLog"));
    auto* log = frame->findChild<admin::frmShowLog*>();
    ASSERT_TRUE(log);
    QStringList strip;
    for (QToolButton* b : log->picToolbar->findChildren<QToolButton*>())
        if (!b->isHidden())
            strip << b->text();
    EXPECT_EQ(strip, QStringList{QStringLiteral("关闭")});
    const QStringList buttons = shownButtons();
    for (const char* caption : {"打印", "预览", "过滤"})
        EXPECT_EQ(buttons.count(QString::fromUtf8(caption)), 1) << caption << " in " << buttons.join('|').toStdString();
}

}  // namespace
}  // namespace qb::app
