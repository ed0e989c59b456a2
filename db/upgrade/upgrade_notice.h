#pragma once
// What the user sees while an account set is upgraded: a notice that the
// upgrade is under way (shown only for files that already had a stamp) and
// the text of the step at work.  The opening of an account set installs a
// window for it; the default shows the step texts in the status panel.

#include <QString>

namespace qb::db {

inline constexpr char kUpgradeNoticeText[] = "正在进行账套升级处理，请稍候......";

class UpgradeNotice {
public:
    virtual ~UpgradeNotice() = default;
    // The notice appears (modeless, on top) before the first step.
    virtual void show() = 0;
    // The step now at work; an empty text between steps.
    virtual void setStep(const QString& stepText) = 0;
    // The notice goes away once the main sequence has returned.
    virtual void close() = 0;
};

// The default: nothing to show or close; step texts go to the status panel.
class StatusTextNotice : public UpgradeNotice {
public:
    void show() override {}
    void setStep(const QString& stepText) override;
    void close() override {}
};

// The bar of the whole upgrade, through the user-interface service: one
// unit per step (column items, main steps, the late tables), advanced as
// each ends, with the window repainted between steps (user input is not
// processed, so no command starts inside the upgrade).  Advancing without a
// bar begun only repaints.
void BeginUpgradeProgress(int steps);
void AdvanceUpgradeProgress();
void EndUpgradeProgress();

// The installed notice; the default until another is installed.
UpgradeNotice& CurrentUpgradeNotice();
// Installs a notice (not owned) and returns the previous one; nullptr puts
// the default back.
UpgradeNotice* InstallUpgradeNotice(UpgradeNotice* notice);

}  // namespace qb::db
