#pragma once
// The answerer of a modal dialog: tests (and tools that run without a user)
// install one, and the dialog is then shown without its own event loop and
// handed to it, as exec() would have shown it, instead of waiting for a
// user.  One slot per dialog class.

#include <QDialog>
#include <functional>
#include <utility>

namespace qb::common {

template <typename Dialog>
class DialogAnswerer {
public:
    using Answerer = std::function<void(Dialog&)>;

    // Installs the answerer (an empty one: the dialog runs modally again);
    // returns the previous one.
    static Answerer install(Answerer answerer) {
        Answerer previous = std::move(slot());
        slot() = std::move(answerer);
        return previous;
    }
    static bool installed() { return bool(slot()); }

    // exec(), or the answerer on the shown dialog; the dialog's result.
    static int run(Dialog& dialog) {
        if (!slot())
            return dialog.exec();
        dialog.show();
        slot()(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    }

private:
    static Answerer& slot() {
        static Answerer answerer;
        return answerer;
    }
};

}  // namespace qb::common
