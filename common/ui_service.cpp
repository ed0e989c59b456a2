#include "common/ui_service.h"

namespace qb::common {
namespace {

// Answers every box with its default button and shows nothing: what the
// helpers use before the frame installs the real service.
class SilentUiService final : public UiService {
public:
    int messageBox(const QString&, int style, const QString&) override {
        const int buttons = style & 0x0F;
        const int defaultIndex = (style & MsgStyle::DefaultButton3) ? 2
                                 : (style & MsgStyle::DefaultButton2) ? 1
                                                                       : 0;
        static const int kButtons[][3] = {
            {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok},
            {MsgResult::Ok, MsgResult::Cancel, MsgResult::Cancel},
            {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore},
            {MsgResult::Yes, MsgResult::No, MsgResult::Cancel},
            {MsgResult::Yes, MsgResult::No, MsgResult::No},
            {MsgResult::Retry, MsgResult::Cancel, MsgResult::Cancel},
        };
        return buttons < 6 ? kButtons[buttons][defaultIndex] : MsgResult::Ok;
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

UiService& Ui() { return g_service ? *g_service : silent(); }

UiService* InstallUiService(UiService* service) {
    UiService* previous = g_service;
    g_service = service;
    return previous;
}

}  // namespace qb::common
