#pragma once
// CloseWatch: while an in-place editor is open, watches the widgets that
// hold it (its parents up to the window, a document sub-window of the frame
// among them) and runs `onClose` when one of them is about to close, before
// that widget's own close handler: the editor's text reaches the cells
// before a window reads them, asks its save question or stores what was
// typed.  The entry grid, the property grid and the report sheet's view arm
// it when their editor opens and disarm it when it closes.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace qb {

class CloseWatch : public QObject {
public:
    CloseWatch(QWidget* owner, std::function<void()> onClose);
    // Watches the owner's parents as they stand now (a window may have been
    // put into a sub-window since the owner was made).
    void arm();
    void disarm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    std::function<void()> m_onClose;
    std::vector<QPointer<QWidget>> m_watched;
};

}  // namespace qb
