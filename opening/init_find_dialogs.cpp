/*
 * Builds two dialogs for entering codes and lets OK close them only once the codes typed are found
 * in the database. The helpers at the top give both the same picker buttons, F7 handling, button
 * row and layout. In the find dialog every change of the account text looks up the account's item
 * class, which decides whether the item line can be used and which items its picker offers. OK
 * reads the class once more, so the tag returned by classId() belongs to the accepted account, and
 * only then adds the texts to the history lists.
 */
#include "opening/init_find_dialogs.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A query that fails counts as an unknown account, so the filter's OK refuses the code instead of
// letting it pass untested.
bool accountExists(Db& db, const QString& code) {
    auto v = db.scalar("SELECT COUNT(*) FROM GLAcct WHERE FAcctID = ?", {code});
    return v && v->toInt() > 0;
}

// The look-up button beside a code box: it arrives pressed when clicked, and
// the picker releases it.
QPushButton* lookButton(QWidget* parent, const QString& name) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(name);
    b->setCheckable(true);
    // The cursor stays in the code box when the button is clicked, so focusWidget() in the F7
    // handlers still names that box.
    b->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then open
    // a picker instead of pressing OK.
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

// F7 presses the box's look-up button, as a click does.
void press(QPushButton* look) {
    if (!look->isEnabled())
        return;
    // click() toggles a checkable button. Released first, it is certain to be pressed when the
    // clicked handlers run.
    look->setChecked(false);
    look->click();
}

// 确定 and 取消 under the form, and the standard keys.
void finish(QDialog* dialog, QGridLayout* form) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(u("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(u("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    common::PrepareForm(dialog, common::FormFlags::Dialog);
}

QComboBox* historyBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Without this an editable combo box adds its text to the list at Enter, before the code has
    // been tested; entries are meant to come in through remember().
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(16);
    return box;
}

// A history list keeps the last sixteen entries: the oldest goes first.
void remember(QComboBox* box) {
    // Taken before the list changes, because removing the current entry can change the text in the
    // box; the last line puts it back.
    const QString text = box->currentText();
    // At sixteen entries the first goes, leaving fifteen, so that a new text makes sixteen again.
    if (box->count() > 15)
        box->removeItem(0);
    // findText compares exactly and with case by default, so the same code in another case is an
    // entry of its own. Blank text is not kept.
    if (!text.trimmed().isEmpty() && box->findText(text) < 0)
        box->addItem(text);
    box->setCurrentText(text);
}

}  // namespace

// ---- 科目查找 ----------------------------------------------------------------

dlgFindInitAcct::dlgFindInitAcct(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFindInitAcct"));
    setWindowTitle(u("科目查找"));
    m_acct = historyBox(this, "lstAcctID");
    m_obj = historyBox(this, "lstObjID");
    m_lookAcct = lookButton(this, QStringLiteral("btnLookAcct"));
    m_lookObj = lookButton(this, QStringLiteral("btnLookObj"));
    m_cls = new QLabel(u("项目类别："), this);
    m_cls->setObjectName(QStringLiteral("lblCls"));
    m_clsName = new QLabel(this);
    m_clsName->setObjectName(QStringLiteral("lblClsName"));
    m_clsName->setProperty("Tag", QStringLiteral("0"));
    m_objLabel = new QLabel(u("项目代码："), this);
    m_objLabel->setObjectName(QStringLiteral("lblObj"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(u("科目代码："), this), 0, 0);
    form->addWidget(m_acct, 0, 1);
    form->addWidget(m_lookAcct, 0, 2);
    form->addWidget(m_cls, 1, 0);
    form->addWidget(m_clsName, 1, 1, 1, 2);
    form->addWidget(m_objLabel, 2, 0);
    form->addWidget(m_obj, 2, 1);
    form->addWidget(m_lookObj, 2, 2);
    finish(this, form);

    connect(m_acct, &QComboBox::currentTextChanged, this, &dlgFindInitAcct::accountChanged);
    connect(m_lookAcct, &QPushButton::clicked, this, &dlgFindInitAcct::lookUpAccount);
    connect(m_lookObj, &QPushButton::clicked, this, &dlgFindInitAcct::lookUpItem);
    // Leaving a box trims its text.
    for (QComboBox* box : {m_acct, m_obj}) {
        connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] {
            if (box->currentText() != box->currentText().trimmed())
                box->setCurrentText(box->currentText().trimmed());
        });
    }
    // The item line starts greyed and stays so until accountChanged finds an account with a class.
    setItemLine(false);
}

QString dlgFindInitAcct::account() const {
    return m_acct->currentText().trimmed();
}

QString dlgFindInitAcct::item() const {
    return m_obj->currentText().trimmed();
}

// Reads the tag and not m_classId: the two differ while an unknown code stands in the box, when
// m_classId is 0 and the tag still holds the class of the last account found.
std::int32_t dlgFindInitAcct::classId() const {
    return std::int32_t(m_clsName->property("Tag").toString().toInt());
}

// Runs at each keystroke, so most calls may meet an unfinished code. m_classId is cleared before
// the query, which keeps the item picker shut for an unknown code, while the labels, the tag and
// the item text stay as they were.
void dlgFindInitAcct::accountChanged() {
    m_classId = 0;
    // The left join keeps an account whose class has no row in GLCls: its class id still counts
    // and only the name is blank.
    auto q = m_db.prepare("SELECT A.FClsID, C.FClsName FROM GLAcct A LEFT JOIN GLCls C ON C.FClsID = A.FClsID "
                          "WHERE A.FAcctID = ?");
    if (!q)
        return;
    q->bind(1, account());
    auto found = q->next();
    if (!found || !*found)
        return;  // an account not in the chart changes nothing else
    const bool hasClass = !q->isNull(0) && q->getInt(0) != 0;
    setItemLine(hasClass);
    if (hasClass) {
        m_classId = std::int32_t(q->getInt(0));
        m_clsName->setProperty("Tag", QString::number(m_classId));
        m_clsName->setText(q->getText(1).trimmed());
    } else {
        m_clsName->setProperty("Tag", QStringLiteral("0"));
        m_clsName->clear();
        // An item code left in the greyed box would still be tested at OK and could block an
        // account that takes no items.
        m_obj->setCurrentText(QString());
    }
}

void dlgFindInitAcct::setItemLine(bool enabled) {
    common::EnableOrGrey(m_cls, enabled);
    common::EnableOrGrey(m_clsName, enabled);
    common::EnableOrGrey(m_objLabel, enabled);
    m_obj->setEnabled(enabled);
    m_lookObj->setEnabled(enabled);
}

void dlgFindInitAcct::lookUpAccount() {
    common::LookUpAccountIntoBox(m_acct->lineEdit(), m_lookAcct);
}

void dlgFindInitAcct::lookUpItem() {
    // Released before the class is tested, so the button does not stay pressed when there is
    // nothing to pick from.
    m_lookObj->setChecked(false);
    if (m_classId == 0)
        return;
    m_obj->setFocus();
    QString code = m_obj->currentText();
    bool detailOnly = false;
    // The box is written only when the picker returns true; otherwise the typed text stays.
    if (db::PickItemOfClass(m_db, m_classId, code, detailOnly))
        m_obj->setCurrentText(code);
}

void dlgFindInitAcct::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is reused with its old text, and the account may have got another class or been
    // deleted while it was hidden.
    accountChanged();
    m_acct->setFocus();
}

// F7 is used up here wherever the focus is, and does nothing outside the two boxes. Either the
// combo box or its inner line edit may be reported as the focus widget, so both are compared. For
// a greyed item line press() returns at once.
void dlgFindInitAcct::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F7) {
        QWidget* focus = focusWidget();
        if (focus == m_acct || focus == m_acct->lineEdit())
            press(m_lookAcct);
        else if (focus == m_obj || focus == m_obj->lineEdit())
            press(m_lookObj);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Tests in order that the account is filled in, that it exists and that the item belongs to its
// class. The first failure shows its message, puts the cursor in the box concerned and keeps the
// dialog open; a blank item passes.
void dlgFindInitAcct::accept() {
    m_acct->setCurrentText(account());
    m_obj->setCurrentText(item());
    const QString code = account();
    if (code.isEmpty()) {
        common::ShowInfo(u("科目代码不能为空！"));
        m_acct->setFocus();
        return;
    }
    auto cls = m_db.scalar("SELECT FClsID FROM GLAcct WHERE FAcctID = ?", {code});
    // Three answers are told apart: no value or an empty one means the account was not found,
    // while a null class is a valid account without items and becomes class 0 below.
    if (!cls || cls->isEmpty()) {
        common::ShowInfo(u("科目代码") + code + u("不存在！"));
        m_acct->setFocus();
        return;
    }
    const std::int32_t classId = cls->isNull() ? 0 : std::int32_t(cls->toInt());
    m_clsName->setProperty("Tag", QString::number(classId));
    const QString obj = item();
    if (!obj.isEmpty()) {
        auto found = m_db.scalar("SELECT COUNT(*) FROM GLObj WHERE FClsID = ? AND FObjID = ?", {classId, obj});
        if (!found || found->toInt() == 0) {
            common::ShowInfo(u("项目代码") + obj + u("不存在！"));
            m_obj->setFocus();
            return;
        }
    }
    // Reached only after all tests, so refused codes never enter the lists.
    remember(m_acct);
    remember(m_obj);
    QDialog::accept();
}

// ---- 科目过滤 ----------------------------------------------------------------

dlgFilterInitAcct::dlgFilterInitAcct(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFilterInitAcct"));
    setWindowTitle(u("科目过滤"));
    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("txtStartAcct"));
    m_end = new QLineEdit(this);
    m_end->setObjectName(QStringLiteral("txtEndAcct"));
    // keyPressEvent finds the two buttons again by these object names, so a name changed here must
    // be changed there too.
    auto* lookStart = lookButton(this, QStringLiteral("btnLookAcct0"));
    auto* lookEnd = lookButton(this, QStringLiteral("btnLookAcct1"));
    connect(lookStart, &QPushButton::clicked, this, [this, lookStart] { common::LookUpAccountIntoBox(m_start, lookStart); });
    connect(lookEnd, &QPushButton::clicked, this, [this, lookEnd] { common::LookUpAccountIntoBox(m_end, lookEnd); });
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(u("科目代码："), this), 0, 0);
    form->addWidget(m_start, 0, 1);
    form->addWidget(lookStart, 0, 2);
    form->addWidget(new QLabel(u("至："), this), 1, 0);
    form->addWidget(m_end, 1, 1);
    form->addWidget(lookEnd, 1, 2);
    finish(this, form);
    for (QLineEdit* box : {m_start, m_end}) {
        connect(box, &QLineEdit::editingFinished, box, [box] {
            if (box->text() != box->text().trimmed())
                box->setText(box->text().trimmed());
        });
    }
}

QString dlgFilterInitAcct::startAcct() const {
    return m_start->text().trimmed();
}

QString dlgFilterInitAcct::endAcct() const {
    return m_end->text().trimmed();
}

void dlgFilterInitAcct::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_start->setFocus();
}

void dlgFilterInitAcct::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F7) {
        QWidget* focus = focusWidget();
        if (focus == m_start)
            press(findChild<QPushButton*>(QStringLiteral("btnLookAcct0")));
        else if (focus == m_end)
            press(findChild<QPushButton*>(QStringLiteral("btnLookAcct1")));
        return;
    }
    QDialog::keyPressEvent(event);
}

// Start is tested before end, and the first unknown code stops the check with the cursor in its
// box. With a blank start and an unknown end, the start passes and the message names the end.
void dlgFilterInitAcct::accept() {
    for (QLineEdit* box : {m_start, m_end}) {
        const QString code = box->text().trimmed();
        box->setText(code);
        if (!code.isEmpty() && !accountExists(m_db, code)) {
            common::ShowInfo(u("科目代码") + code + u("不存在！"));
            box->setFocus();
            return;
        }
    }
    QDialog::accept();
}

}  // namespace qb::opening
