#pragma once
// dlgDiary: the tip of the day ("日积月累"): one tip at a time, "下一条" walks
// through them.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QStringList>

namespace qb::app {

class dlgDiary : public QDialog {
    Q_OBJECT
public:
    explicit dlgDiary(QWidget* parent = nullptr);
    static QStringList tips();
    QLabel* tipLabel() const { return m_tip; }
    void nextTip();

private:
    QLabel* m_tip = nullptr;
    int m_index = 0;
};

// The about box: product title, version and data folder.
class dlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit dlgAbout(QWidget* parent = nullptr);
};

}  // namespace qb::app
