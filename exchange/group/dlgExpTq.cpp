/*
 * Asks for the details of an export to the group's XML format, checks them and has the file
 * written. Both dialogs take their last rows (file name, send box, buttons) from the same helpers,
 * and OK leads to the dialog's own ok(). There the inputs are checked from top to bottom; the
 * first one that fails is told to the user and the dialog stays open. After a successful export
 * finishExport closes the dialog and may start the transfer program. The Open functions at the end
 * check that a database is current before they show a dialog.
 */
#include "exchange/group/dlgExpTq.h"

#include "admin/admin_globals.h"
#include "common/date_helpers.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "exchange/group/group_template.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::exchange::group {

namespace {

// "..." beside an XML file box: a save dialog.
QPushButton* xmlBrowse(QWidget* parent, QLineEdit* box) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    QObject::connect(b, &QPushButton::clicked, parent, [box] {
        // The box is emptied before the question, so cancelling the file dialog leaves no name
        // behind.
        box->clear();
        common::FileDialogRequest r;
        r.filter = QStringLiteral("*.xml|*.xml|*.*|*.*");
        r.save = true;
        // The question about replacing a file is put by mayWrite when OK is pressed, which also
        // covers a name typed by hand.
        r.confirmOverwrite = false;  // the dialog asks itself
        const common::FileDialogAnswer a = common::FileDialogs().ask(r);
        if (a.status == common::FileDialogAnswer::Status::Chosen)
            box->setText(a.fileName);
    });
    return b;
}

QCheckBox* sendBox(QWidget* parent) {
    auto* c = new QCheckBox(QStringLiteral("是否立即发送"), parent);
    // Hidden when no transfer program is found. This is decided once, when the dialog is built.
    c->setVisible(!GetTransferTaskProgram().isEmpty());
    return c;
}

// An existing file is replaced only when the user agrees; otherwise the box
// is emptied.
bool mayWrite(QLineEdit* box) {
    const QString path = box->text().trimmed();
    if (!QFile::exists(path))
        return true;
    // Cancel is the default button, so a hasty Enter keeps the existing file.
    if (common::ShowMessageBox(QStringLiteral("文件已存在,覆盖原文件吗?"),
                               common::MsgStyle::OkCancel | common::MsgStyle::DefaultButton2 | common::MsgStyle::Question,
                               admin::ProductTitle()) != common::MsgResult::Ok) {
        // With the box empty, the next OK stops at the empty-name check in xmlReady until a new
        // name is given.
        box->clear();
        return false;
    }
    QFile::remove(path);
    return true;
}

// The XML file box of a filled XML name that may be written; else false,
// the box told about and focused.
bool xmlReady(QLineEdit* box) {
    if (box->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("必需输入导出XML文件名"));
        box->setFocus();
        return false;
    }
    return mayWrite(box);
}

// A file written: says `done`, closes the dialog and, when asked, starts
// the transfer program.
void finishExport(QDialog* d, QCheckBox* send, const QString& done) {
    common::ShowMessageBox(done, common::MsgStyle::Information, admin::ProductTitle());
    // Must be read before accept(): closing hides the dialog, and isVisible() of a box inside a
    // hidden dialog is false.
    const bool start = send->isVisible() && send->isChecked();
    d->accept();
    if (start)
        StartTransferProgram();
}

// Declared ahead because addFileRows calls it before its definition.
void addButtons(QDialog* d, QGridLayout* g, int row, const std::function<void()>& ok);

// The last rows of an export dialog from `row` on: the XML file with its
// "...", the send box, the buttons.
QLineEdit* addFileRows(QDialog* d, QGridLayout* g, int row, QCheckBox*& send, const std::function<void()>& ok) {
    // Takes three grid rows: called with row 4, the file goes to row 4, the send box to row 5 and
    // the buttons to row 6. The send box comes back through the reference, the file box as the
    // result.
    g->addWidget(new QLabel(QStringLiteral("XML文件："), d), row, 0);
    auto* xml = new QLineEdit(d);
    g->addWidget(xml, row, 1);
    g->addWidget(xmlBrowse(d, xml), row, 2);
    send = sendBox(d);
    g->addWidget(send, row + 1, 1);
    addButtons(d, g, row + 2, ok);
    return xml;
}

void addButtons(QDialog* d, QGridLayout* g, int row, const std::function<void()>& ok) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* okButton = new QPushButton(QStringLiteral("确定"), d);
    auto* cancel = new QPushButton(QStringLiteral("取消"), d);
    // Enter in a text box presses OK; Cancel gives up its auto-default so that it does not take
    // over that role.
    okButton->setDefault(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    g->addLayout(buttons, row, 0, 1, 3);
    QObject::connect(okButton, &QPushButton::clicked, d, ok);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

}  // namespace

dlgExpTqAcct::dlgExpTqAcct(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgExpTqAcct"));
    setWindowTitle(QStringLiteral("上报账套行业科目"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("行业科目代码："), this), 0, 0);
    m_code = new QLineEdit(this);
    g->addWidget(m_code, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("行业科目名称："), this), 1, 0);
    m_name = new QLineEdit(this);
    g->addWidget(m_name, 1, 1, 1, 2);
    m_xml = addFileRows(this, g, 2, m_send, [this] { ok(); });
    resize(460, 200);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Blank code or name, even one made of spaces, is refused before the file is looked at.
void dlgExpTqAcct::ok() {
    if (m_code->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入行业科目代码！"));
        m_code->setFocus();
        return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入行业科目名称！"));
        m_name->setFocus();
        return;
    }
    // Must stay the last check: xmlReady may delete an existing file, which should not happen
    // while another input can still stop the export.
    if (!xmlReady(m_xml))
        return;
    if (!ExportIndustryAccounts(m_db, m_xml->text().trimmed(), m_code->text(), m_name->text())) {
        common::ShowMessageBox(QStringLiteral("引出行业科目失败！"), common::MsgStyle::Exclamation, admin::ProductTitle());
        return;
    }
    finishExport(this, m_send, QStringLiteral("引出行业科目成功！"));
}

dlgExpTqTrans::dlgExpTqTrans(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgExpTqTrans"));
    setWindowTitle(QStringLiteral("引出指定组织机构的往来对账单"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("组织机构："), this), 0, 0);
    m_org = new QComboBox(this);
    m_org->setObjectName(QStringLiteral("lstFW"));
    // A list that cannot be read becomes an empty one, and ok() then stops at the organisation
    // check. The combo box is filled in the order of m_orgs, so its index is also the index into
    // the list; sorting the box would break that.
    m_orgs = FrameworkList(m_db).valueOr({});
    for (const FrameworkEntry& o : m_orgs)
        m_org->addItem(o.name);
    // Adding items selects the first one by itself; resetting to -1 makes the user choose the
    // organisation.
    m_org->setCurrentIndex(-1);
    g->addWidget(m_org, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("起始日期："), this), 1, 0);
    m_from = new QDateEdit(QDate::currentDate(), this);
    m_from->setCalendarPopup(true);
    g->addWidget(m_from, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("结束日期："), this), 2, 0);
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setCalendarPopup(true);
    g->addWidget(m_to, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("对账单编号："), this), 3, 0);
    m_serial = new QLineEdit(this);
    g->addWidget(m_serial, 3, 1, 1, 2);
    m_xml = addFileRows(this, g, 4, m_send, [this] { ok(); });
    resize(460, 260);
    common::PrepareForm(this, common::FormFlags::Dialog | common::FormFlags::DateOrder);
}

void dlgExpTqTrans::ok() {
    const int i = m_org->currentIndex();
    if (i < 0 || i >= m_orgs.size()) {
        common::ShowInfo(QStringLiteral("组织机构为空，不能引出往来对账单！"));
        m_org->setFocus();
        return;
    }
    // Equal dates pass, so a statement for a single day is possible.
    if (m_from->date() > m_to->date()) {
        common::ShowInfo(QStringLiteral("对账单起始日期不能大于结束日期。"));
        m_from->setFocus();
        return;
    }
    if (m_serial->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入对账单编号！"));
        m_serial->setFocus();
        return;
    }
    if (!LastRepProfile(m_db)) {
        common::ShowInfo(QStringLiteral("账套没有集团应用系统模板,导出失败....."));
        return;
    }
    // Comes after the other checks because it may delete the old file.
    if (!xmlReady(m_xml))
        return;
    const StatementOutcome r = ExportContactStatement(
        m_db, {m_xml->text().trimmed(), m_orgs[i], m_from->date(), m_to->date(), m_serial->text()});
    // No rows is an answer rather than a failure, so it gets its own message; any other outcome
    // but Written counts as failed. The dialog stays open in both cases, so other dates or another
    // organisation can be tried.
    if (r == StatementOutcome::NoRows) {
        common::ShowInfo(QStringLiteral("该账套无组织机构:") + m_orgs[i].name + QStringLiteral("的往来对账单！"));
        return;
    }
    if (r != StatementOutcome::Written) {
        common::ShowMessageBox(QStringLiteral("引出往来对账单失败！"), common::MsgStyle::Exclamation,
                               admin::ProductTitle());
        return;
    }
    finishExport(this, m_send, QStringLiteral("引出往来对账单成功！"));
}

void OpenIndustryAccountExport() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    dlgExpTqAcct dialog(*db, QApplication::activeWindow());
    dialog.exec();
}

void OpenContactStatementExport() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Checked before the dialog is built, so the user does not fill it in for nothing.
    if (!HasTemplateOrganisations(*db)) {
        common::ShowInfo(QStringLiteral("无集团应用模板，不能上报往来对账单！"));
        return;
    }
    dlgExpTqTrans dialog(*db, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace qb::exchange::group
