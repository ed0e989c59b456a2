/*
 * Builds two small dialogs, a tip of the day and an about box. The tip dialog picks its first tip
 * from the date in its constructor, and its button then steps through the same list, with m_index
 * as the position. nextTip serves both uses, so the label must exist before the first call. Both
 * constructors call common::PrepareForm last, once their controls are in the layout.
 */
#include "app/dlgDiary.h"

#include "app/product.h"
#include "common/app_session.h"
#include "common/form_helpers.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::app {

// The list must keep at least one entry, because the constructor and nextTip both divide by its
// size.
QStringList dlgDiary::tips() {
    return {
        QString::fromUtf8("按 F11 可以随时打开计算器，按 F12 把计算结果填入当前输入框。"),
        QString::fromUtf8("按 F1 打开当前窗口的帮助。"),
        QString::fromUtf8("账簿窗口中双击一行可以打开对应的凭证。"),
        QString::fromUtf8("定期备份账套，可以在数据损坏时恢复。"),
        QString::fromUtf8("“查看”菜单可以隐藏工具栏和状态栏，设置按用户保存。"),
    };
}

dlgDiary::dlgDiary(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgDiary"));
    setWindowTitle(QString::fromUtf8("日积月累"));
    auto* layout = new QVBoxLayout(this);
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("lblTip"));
    m_tip->setWordWrap(true);
    m_tip->setMinimumSize(320, 80);
    layout->addWidget(m_tip);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(QString::fromUtf8("下一条(&N)"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QString::fromUtf8("关闭"), QDialogButtonBox::RejectRole);
    connect(next, &QPushButton::clicked, this, &dlgDiary::nextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A different tip each day.
    m_index = int(QDate::currentDate().toJulianDay() % tips().size()) - 1;
    // m_index is one less than the day's tip here, because nextTip adds one before showing. With 5
    // tips, remainder 0 gives -1 and shows tip 0; remainder 4 gives 3 and shows tip 4.
    nextTip();
    common::PrepareForm(this, 818);
}

void dlgDiary::nextTip() {
    const QStringList all = tips();
    // Wraps after the last tip: with 5 tips, index 4 goes to 0.
    m_index = (m_index + 1) % all.size();
    m_tip->setText(all[m_index]);
}

dlgAbout::dlgAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(QString::fromUtf8("关于") + ProductTitle());
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(ProductTitle() + QStringLiteral("\n") + QString::fromUtf8("版本 ") +
                                QStringLiteral(QB_VERSION) + QStringLiteral("\n") +
                                QString::fromUtf8("数据文件夹：") + common::CurrentSession.programFolder,
                            this);
    text->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    common::PrepareForm(this, 818);
}

}  // namespace qb::app
