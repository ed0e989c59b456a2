#include "tests/payroll/when_modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qb::test {

namespace {

class ModalWatch;

std::vector<QPointer<ModalWatch>>& watches() {
    static std::vector<QPointer<ModalWatch>> list;
    return list;
}

class ModalWatch : public QObject {
public:
    ModalWatch(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act, const char* what,
               std::chrono::milliseconds bound)
        : m_matches(std::move(matches)), m_act(std::move(act)), m_what(what) {
        qApp->installEventFilter(this);
        m_bound.setSingleShot(true);
        connect(&m_bound, &QTimer::timeout, this, [this] { expire(); });
        m_bound.start(bound);
    }
    ~ModalWatch() override { qApp->removeEventFilter(this); }

    // The test ended: a watch whose action has not run fails it.
    void abandon() {
        if (!m_done)
            ADD_FAILURE() << "the modal " << m_what << (m_seen ? " was shown but not acted on" : " was never shown");
        delete this;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_done && watched == m_dialog && event->type() == QEvent::Hide) {
            m_bound.stop();
            deleteLater();
            return false;
        }
        if (event->type() != QEvent::Show || m_seen || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !w->isModal() || !m_matches(w))
            return false;
        m_seen = true;
        m_bound.stop();
        qApp->removeEventFilter(this);
        m_dialog = w;
        // Shown from exec(): the action runs in the dialog's own loop.
        QTimer::singleShot(0, this, [this] {
            m_done = true;
            if (!m_dialog) {
                ADD_FAILURE() << "the modal " << m_what << " went before it could be used";
                deleteLater();
                return;
            }
            m_act(m_dialog);
            if (!m_dialog || !m_dialog->isVisible()) {
                deleteLater();
                return;
            }
            // Still open after the action: it must close within the bound
            // (its own loop would otherwise hold the test for ever).
            m_dialog->installEventFilter(this);
            m_bound.start();
        });
        return false;
    }

private:
    void expire() {
        if (m_done)
            ADD_FAILURE() << "the modal " << m_what << " stayed open after its action";
        else
            ADD_FAILURE() << "no modal " << m_what << " within the bound";
        m_done = true;
        // Whatever the test waits on is given up, so the test ends.
        QWidget* up = m_dialog && m_dialog->isVisible() ? m_dialog.data() : QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(up)) {
            dialog->reject();
            if (dialog->isVisible())
                dialog->QDialog::done(QDialog::Rejected);
        } else if (up) {
            up->close();
        }
        deleteLater();
    }

    std::function<bool(QWidget*)> m_matches;
    std::function<void(QWidget*)> m_act;
    std::string m_what;
    QTimer m_bound;
    QPointer<QWidget> m_dialog;  // the dialog acted on
    bool m_seen = false;
    bool m_done = false;  // acted on, or given up at the bound
};

}  // namespace

void WatchModal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act, const char* what,
                std::chrono::milliseconds bound) {
    watches().emplace_back(new ModalWatch(std::move(matches), std::move(act), what, bound));
}

void EndModalWatches() {
    std::vector<QPointer<ModalWatch>> left;
    left.swap(watches());
    for (QPointer<ModalWatch>& w : left)
        if (w)
            w->abandon();
}

}  // namespace qb::test
