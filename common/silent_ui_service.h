#pragma once
// A user-interface service that shows nothing: every box answers with its
// default button, the status text is kept and read back, the rest does
// nothing.  What the helpers use before the frame installs the real
// service; a service without windows (the command-line tool) derives from
// it and says its boxes where it can.

#include "common/ui_service.h"

namespace qb::common {

class SilentUiService : public UiService {
public:
    int messageBox(const QString&, int style, const QString&) override { return DefaultButtonResult(style); }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void setStatusText(const QString& text) override { m_status = text; }
    QString statusText() const override { return m_status; }
    void showProgress(int, int, int) override {}
    void setProgressValue(int) override {}
    void hideProgress() override {}
    bool escapePressed() override { return false; }
    void resetEscape() override {}

private:
    QString m_status;
};

}  // namespace qb::common
