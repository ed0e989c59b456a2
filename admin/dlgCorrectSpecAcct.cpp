/*
 * Shows the preset chart of accounts of one company type as a tree, and has the special accounts
 * of a set corrected where they break the rules. SpecialAccountProblem holds those rules and is
 * used twice: SpecialAccountCorrection calls it to decide whether the dialog is needed at all, and
 * the dialog's accept() calls it again before letting the user out with OK. The lookup of existing
 * codes and the first-level length are handed to the dialog before exec(). The caller's accounts
 * are overwritten after OK alone.
 */
#include "admin/dlgCorrectSpecAcct.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::admin {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const char* const kClassNames[] = {"资产", "负债", "所有者权益", "成本", "损益"};

QIcon picture(QStyle::StandardPixmap p) {
    return QApplication::style()->standardIcon(p);
}

}  // namespace

// ---- 预设科目表 ---------------------------------------------------------------

dlgInitAcct::dlgInitAcct(Db& manager, int coType, const QString& industryName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInitAcct"));
    setWindowTitle(u("预设科目表"));
    auto* label = new QLabel(industryName, this);
    label->setObjectName(QStringLiteral("lblCoType"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvwAcct"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // Qt's own opening on a double click is off because the handlers below toggle the group
    // themselves; both together would flip it twice and cancel out.
    m_tree->setExpandsOnDoubleClick(false);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(u("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);

    // A group shows itself open or closed and becomes the selection when it
    // opens or closes; a click or a double click opens or closes it.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        item->setIcon(0, picture(QStyle::SP_DirOpenIcon));
        m_tree->setCurrentItem(item);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        item->setIcon(0, picture(QStyle::SP_DirClosedIcon));
        m_tree->setCurrentItem(item);
    });
    // Accounts have no children, so a click on one changes nothing but the selection.
    auto toggle = [](QTreeWidgetItem* item) {
        if (item && item->childCount() > 0)
            item->setExpanded(!item->isExpanded());
    };
    connect(m_tree, &QTreeWidget::itemClicked, this, [toggle](QTreeWidgetItem* item, int) { toggle(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this, toggle](QTreeWidgetItem*, int) { toggle(m_tree->currentItem()); });

    fill(manager, coType);
    resize(420, 480);
    common::PrepareForm(this, 818);
}

// Runs after the signals are connected. When the statement cannot be prepared the tree stays
// empty, and EndWait is still reached, since the returns inside the row handler leave just that
// row.
void dlgInitAcct::fill(Db& manager, int coType) {
    common::BeginWait();
    auto q = manager.prepare("SELECT FAcctID, FAcctName, FGroup FROM SysInitAcct WHERE FCoType = ? ORDER BY FAcctID");
    if (q) {
        q->bind(1, coType);
        int cls = 0;
        int highest = 0;
        QTreeWidgetItem* group = nullptr;
        (void)q->forEach([&] {
            // The hundreds of FGroup give the class: 301 / 100 is 3, which shows as
            // kClassNames[2], 所有者权益. A row with a null FGroup keeps the class of the row before
            // it.
            if (!q->isNull(2))
                cls = int(q->getInt(2)) / 100;
            if (cls < 1 || cls > 5)
                return;  // no class of the chart: not shown
            // A group is made when a class exceeds the highest so far, so this leans on the ORDER
            // BY to bring the classes in rising order. Rows of classes 1, 1, 3 make two groups,
            // and class 2 gets no empty one. As highest starts at 0, the first row shown makes a
            // group, and group is not null when an account is added below.
            if (cls > highest) {
                highest = cls;
                group = new QTreeWidgetItem(m_tree, {u(kClassNames[cls - 1])});
                group->setData(0, Qt::UserRole, QString(QStringLiteral("Ident") + QString::number(cls)));
                group->setIcon(0, picture(QStyle::SP_DirClosedIcon));
                if (cls == 1)
                    m_tree->setCurrentItem(group);
            }
            auto* item = new QTreeWidgetItem(group, {q->getText(0).trimmed() + QStringLiteral("   ") +
                                                     q->getText(1).trimmed()});
            item->setData(0, Qt::UserRole, QString(QStringLiteral("Ident") + q->getText(0).trimmed()));
            item->setIcon(0, picture(QStyle::SP_FileIcon));
        });
    }
    common::EndWait();
}

// A key that HelpOnF1 handled ends here; the others must reach QDialog, which closes on Esc and
// presses the default button on Enter.
void dlgInitAcct::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    QDialog::keyPressEvent(event);
}

// ---- 订正特别科目 --------------------------------------------------------------

QString SpecialAccountProblem(const SpecialAccounts& a, int firstLevelLength, const SpecialAccountLookup& exists,
                              int* box) {
    struct Check {
        const QString& code;
        const char* what;
    };
    // The position in this table is what box returns, so it must match the boxes array in
    // accept(). The code a.devalue is not in the table and may therefore stay blank.
    const Check checks[] = {{a.cash, "现金"}, {a.bank, "银行存款"}, {a.asset, "固定资产"}, {a.depr, "累计折旧"},
                            {a.earn, "本年利润"}};
    // The first problem found is the one returned, and for each code the tests go from blank to
    // length to existence. With a first-level length of 4, 1001 passes the length test and 100101
    // fails it as not first-level. An empty exists function skips the last test.
    for (int i = 0; i < 5; ++i) {
        const QString code = checks[i].code.trimmed();
        const QString what = u(checks[i].what);
        QString problem;
        if (code.isEmpty())
            problem = u("必须录入") + what + u("科目");
        else if (code.size() != firstLevelLength)
            problem = what + u("科目必须为一级科目");
        else if (exists && !exists(code))
            problem = what + u("科目") + code + u("不存在");
        if (!problem.isEmpty()) {
            // Written on a problem alone; with none, the caller's value stays as it was.
            if (box)
                *box = i;
            return problem;
        }
    }
    return {};
}

dlgCorrectSpecAcct::dlgCorrectSpecAcct(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgCorrectSpecAcct"));
    setWindowTitle(u("订正特别科目"));
    auto* form = new QFormLayout;
    // Takes the member pointer by reference, so each call below both creates the box and sets the
    // member. The order of the calls is the order of the rows on screen.
    auto box = [&](QLineEdit*& edit, const char* name, const char* label) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(15);
        form->addRow(u(label), edit);
    };
    box(txtCashAc, "txtCashAc", "现金：");
    box(txtBankAc, "txtBankAc", "银行存款：");
    box(txtAssetAc, "txtAssetAc", "固定资产：");
    box(txtDeprAc, "txtDeprAc", "累计折旧：");
    box(txtEarnAc, "txtEarnAc", "本年利润：");
    box(txtDevalueAc, "txtDevalueAc", "固定资产减值准备：");
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(u("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(u("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    // accept() is virtual, so the connection through QDialog still runs the checking accept() of
    // this class.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    common::PrepareForm(this, 818);
}

void dlgCorrectSpecAcct::setAccounts(const SpecialAccounts& a) {
    txtCashAc->setText(a.cash);
    txtBankAc->setText(a.bank);
    txtAssetAc->setText(a.asset);
    txtDeprAc->setText(a.depr);
    txtEarnAc->setText(a.earn);
    txtDevalueAc->setText(a.devalue);
}

SpecialAccounts dlgCorrectSpecAcct::accounts() const {
    auto t = [](const QLineEdit* e) { return e->text().trimmed(); };
    // Filled by position, with devalue before earn, unlike the order on screen. All six are texts,
    // so a swapped pair would compile and put codes under the wrong account.
    return {t(txtCashAc), t(txtBankAc), t(txtAssetAc), t(txtDeprAc), t(txtDevalueAc), t(txtEarnAc)};
}

// Needs m_lAccLen1 and accountExists set beforehand. With a problem it returns without closing,
// the faulty code selected for retyping.
void dlgCorrectSpecAcct::accept() {
    int box = 0;
    const QString problem = SpecialAccountProblem(accounts(), m_lAccLen1, accountExists, &box);
    if (!problem.isEmpty()) {
        common::ShowInfo(problem);
        QLineEdit* const boxes[] = {txtCashAc, txtBankAc, txtAssetAc, txtDeprAc, txtEarnAc};
        boxes[box]->setFocus();
        boxes[box]->selectAll();
        return;
    }
    // The tag is how the caller tells OK from the other ways out, so it is set before the dialog
    // closes.
    m_tag = QStringLiteral("OK");
    QDialog::accept();
}

// Clears the tag so that an OK from an earlier showing of the same dialog cannot count for this
// one.
void dlgCorrectSpecAcct::reject() {
    m_tag.clear();
    QDialog::reject();
}

void dlgCorrectSpecAcct::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    QDialog::keyPressEvent(event);
}

// The returned function keeps the plain manager pointer, so the database must stay open for as
// long as that function may be called. Without a manager or a positive coType, exists stays empty
// and codes are checked for blanks and length but not against the chart.
std::function<bool(SpecialAccounts&, int)> SpecialAccountCorrection(Db* manager, int coType) {
    SpecialAccountLookup exists;
    if (manager && coType > 0)
        exists = [manager, coType](const QString& code) {
            // A query that fails counts as not found, so the code is reported as missing rather
            // than let through.
            auto v = manager->scalar("SELECT COUNT(*) FROM SysInitAcct WHERE FCoType = ? AND FAcctID = ?", {coType, code});
            return v && v->toInt() > 0;
        };
    // True means that accounts was replaced. False means either that nothing needed correcting or
    // that the user cancelled; in both cases accounts is untouched.
    return [exists](SpecialAccounts& accounts, int firstLevelLength) {
        if (SpecialAccountProblem(accounts, firstLevelLength, exists).isEmpty())
            return false;
        dlgCorrectSpecAcct dialog(QApplication::activeWindow());
        dialog.setAccounts(accounts);
        dialog.m_lAccLen1 = firstLevelLength;
        dialog.accountExists = exists;
        // The creation's hourglass is not the dialog's.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog.exec();
        // Override cursors form a stack: this removes the arrow and brings back the cursor that
        // was there before, so it must pair with the call above.
        QApplication::restoreOverrideCursor();
        if (dialog.tag() != QLatin1String("OK"))
            return false;
        // These codes passed the same check, with the same length and lookup, in the dialog's
        // accept(), so they are not tested again here.
        accounts = dialog.accounts();
        return true;
    };
}

}  // namespace qb::admin
