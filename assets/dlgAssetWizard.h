#pragma once
// The three-page wizard of the fixed-asset runs that book one voucher (the
// depreciation 计提折旧, the impairment provision 计提减值准备): an
// introduction, the voucher word and summary, and the last page whose 完成
// starts the run.  While the run goes on, Cancel, Esc and the close box
// ask whether to stop it; Yes raises the flag the run polls.  The wizard
// closes when the run returns, whatever its end.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb::assets {

struct WizardTexts {
    QString name;             // object name
    QString title;
    QString introduction;
    QString summary;          // default text of the summary box
    QString ready;            // the last page's status before the run
    QString working;          // the status during the run
    QString cancelQuestion;
};

struct WizardRun {
    QString group;
    QString summary;
    std::function<bool()> cancelled;
    std::function<void(int, int)> progress;
};

class dlgAssetWizard : public QDialog {
public:
    dlgAssetWizard(WizardTexts texts, std::function<void(const WizardRun&)> run, QWidget* parent = nullptr);

    int page() const { return m_page; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void forward();
    void back();
    void cancel();
    void start();

    WizardTexts m_texts;
    std::function<void(const WizardRun&)> m_run;
    QStackedWidget* m_pages = nullptr;
    QComboBox* m_group = nullptr;
    QLabel* m_groupLabel = nullptr;
    QLineEdit* m_summary = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_page = 0;
    bool m_running = false;
    bool m_cancelFlag = false;
};

}  // namespace qb::assets
