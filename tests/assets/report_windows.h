#pragma once
// What the report and drill-down tests share: an action run on a modal
// dialog once it shows, a window launcher that shows and keeps every
// window it opens, and the asset set the report windows open on.

#include "assets/reports/fa_scratch.h"
#include "assets/reports/frmFARpt.h"
#include "common/commands/launch_plan.h"
#include "db/scratch_db.h"
#include "tests/assets/asset_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace qb::test {

// Runs `act` on the modal dialog of type T once it shows (within a second).
template <class T>
void WhenModal(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        for (int i = 0; i < 100; ++i) {
            if (auto* d = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                act(*d);
                return;
            }
            QTest::qWait(10);
        }
        ADD_FAILURE() << "no modal dialog";
    });
}

// Installed, it opens every planned window at 1000 × 600 and keeps it;
// close() deletes them, and the previous launcher comes back on
// uninstall() (or with the recorder).
class WindowRecorder {
public:
    ~WindowRecorder() {
        close();
        uninstall();
    }
    void install() {
        if (m_installed)
            return;
        m_installed = true;
        m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
            QWidget* w = plan.create();
            if (!w)
                return common::LaunchOutcome::Failed;
            if (plan.filter && !plan.filter(w)) {
                delete w;
                return common::LaunchOutcome::Cancelled;
            }
            opened.emplace_back(w);
            w->resize(1000, 600);
            w->show();
            return common::LaunchOutcome::Opened;
        });
    }
    void uninstall() {
        if (!m_installed)
            return;
        m_installed = false;
        common::InstallWindowLauncher(m_previous);
    }
    void close() {
        for (auto& w : opened)
            delete w.data();
        opened.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<QPointer<QWidget>> opened;

private:
    common::WindowLauncher m_previous;
    bool m_installed = false;
};

// The asset set of the report windows: the report scratch tables registered
// and the scratch database open, the categories added and the current
// period in `p`; the windows opened are closed, the filter unloaded and the
// scratch database closed at the end.
class FAReportFixture : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        assets::RegisterFAReportScratchTables();
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
        addCategories();
        p = currentPeriod();
    }
    void TearDown() override {
        windows.close();
        assets::FAReportLauncher::unloadFilter();
        windows.uninstall();
        db::CloseScratchDatabase();
        AssetFixture::TearDown();
    }

    int p = 1;
    WindowRecorder windows;
};

}  // namespace qb::test
