#include "common/ui_service.h"

namespace qb::common {
namespace {

// Answers every box with its default button and shows nothing: what the
// helpers use before the frame installs the real service.
class SilentUiService final : public UiService {
public:
    int messageBox(const QString&, int style, const QString&) override {
        return DefaultButtonResult(style);
    }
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

SilentUiService& silent() {
    static SilentUiService service;
    return service;
}

UiService* g_service = nullptr;

}  // namespace

int DefaultButtonResult(int style) {
    // Buttons of each button set in their order on the box; a default beyond
    // the last button falls on the last one.
    static const int kButtons[][3] = {
        {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok},
        {MsgResult::Ok, MsgResult::Cancel, MsgResult::Cancel},
        {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore},
        {MsgResult::Yes, MsgResult::No, MsgResult::Cancel},
        {MsgResult::Yes, MsgResult::No, MsgResult::No},
        {MsgResult::Retry, MsgResult::Cancel, MsgResult::Cancel},
    };
    const int buttons = style & 0x0F;
    if (buttons >= 6) return MsgResult::Ok;
    const int index = (style & MsgStyle::DefaultButton3) ? 2 : (style & MsgStyle::DefaultButton2) ? 1 : 0;
    return kButtons[buttons][index];
}

UiService& Ui() { return g_service ? *g_service : silent(); }

UiService* InstallUiService(UiService* service) {
    UiService* previous = g_service;
    g_service = service;
    return previous;
}

}  // namespace qb::common
