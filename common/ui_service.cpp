#include "common/ui_service.h"

#include "common/silent_ui_service.h"

namespace qb::common {
namespace {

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
