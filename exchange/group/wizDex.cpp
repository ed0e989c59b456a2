/*
 * Builds and drives a three-page modal wizard that either writes a period's group report from an
 * account set or receives a group template into one. The direction is read from the radio buttons
 * of page 0 wherever it matters, so there is no second copy to keep in step. next() checks the
 * input page by page, fills page 1 and hands the work to run() through runStarted(). The template
 * loaded on page 0 stays in m_template and m_orgList, which organisationChosen() and run() read
 * later. Both directions work on the current set, which next() may have switched on the way.
 */
#include "exchange/group/wizDex.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "exchange/group/dlgExpTq.h"
#include "exchange/group/frmMatch.h"
#include "exchange/group/group_report.h"
#include "exchange/group/group_scratch.h"
#include "platform/sql/db.h"
#include "common/product.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::exchange::group {

namespace {

const QString kSetFilter = QStringLiteral("*.ais|*.ais|*.*|*.*");
const QString kXmlFilter = QStringLiteral("*.xml|*.xml|*.*|*.*");

// Gives an empty string when no file was chosen. The browse handlers put the answer straight into
// their box, so a cancelled dialog leaves that box blank.
QString askFile(const QString& filter, bool save) {
    common::FileDialogRequest r;
    r.filter = filter;
    r.save = save;
    r.fileMustExist = !save;
    r.confirmOverwrite = false;  // the report asks itself
    const common::FileDialogAnswer a = common::FileDialogs().ask(r);
    return a.status == common::FileDialogAnswer::Status::Chosen ? a.fileName : QString();
}

// The wizard's run page as the group runs report to it.
class WizardLog : public RunLog {
public:
    // Holds the page by reference, so a log must not outlive the wizard's run page; run() keeps it
    // on its own stack.
    explicit WizardLog(common::WizardRunPage& page) : m_page(page) {}
    void progress(int value) override { m_page.tell(value); }
    void line(const QString& text) override { m_page.list()->addItem(text); }
    void clearLines() override { m_page.list()->clear(); }

private:
    common::WizardRunPage& m_page;
};

}  // namespace

// The pages are built completely before the signals are connected, because the handlers reach
// widgets of more than one page. The pages are added in the order that next() and run() rely on
// when they compare page() with 0, 1 and 2.
wizDex::wizDex(bool onOpenSet, QWidget* parent) : WizardFrame(parent), m_onOpenSet(onOpenSet) {
    setObjectName(QStringLiteral("wizDex"));
    setWindowTitle(admin::ProductTitle() + QStringLiteral("—数据上报向导"));

    // Page 0: what to do.
    m_choice = new common::WizardChoicePage(
        {QStringLiteral("本向导指引您将集团应用模板导入到本系统中，或将本系统数据依据模板导出为集团应用数据。"),
         QStringLiteral("注意：请先选择数据处理方式，上报集团数据时必须确定已经接收模板。")},
        QStringLiteral("上报数据"), QStringLiteral("接收模板"), pages());
    m_choice->file()->setObjectName(QStringLiteral("txtFile"));
    addPage(m_choice);

    // Page 1: the report's file and period, or the receipt's organisation.
    m_page1 = new QStackedWidget(pages());
    auto* p1r = new QWidget(m_page1);
    auto* g1 = new QGridLayout(p1r);
    g1->addWidget(new QLabel(QStringLiteral("导出账套数据为XML文件："), p1r), 0, 0, 1, 3);
    m_xml = new QLineEdit(p1r);
    m_xml->setObjectName(QStringLiteral("txtXml"));
    auto* xmlBrowse = lookButton(p1r);
    g1->addWidget(m_xml, 1, 0, 1, 2);
    g1->addWidget(xmlBrowse, 1, 2);
    auto* periodRow = new QHBoxLayout;
    m_year = new QSpinBox(p1r);
    m_year->setRange(1900, 9999);
    m_period = new QSpinBox(p1r);
    m_period->setRange(1, 24);
    periodRow->addWidget(new QLabel(QStringLiteral("会计期间："), p1r));
    periodRow->addWidget(m_year);
    periodRow->addWidget(new QLabel(QStringLiteral("年第"), p1r));
    periodRow->addWidget(m_period);
    periodRow->addWidget(new QLabel(QStringLiteral("期"), p1r));
    periodRow->addStretch();
    g1->addLayout(periodRow, 2, 0, 1, 3);
    m_send = new QCheckBox(QStringLiteral("是否立即发送"), p1r);
    g1->addWidget(m_send, 3, 1);
    auto* match = new QPushButton(QStringLiteral("匹配内部往来机构"), p1r);
    // A push button in a dialog is auto-default unless told otherwise, and Enter in one of the
    // boxes could then open the matching window.
    match->setAutoDefault(false);
    g1->addWidget(match, 3, 0);
    match->setObjectName(QStringLiteral("btnMatch"));
    connect(match, &QPushButton::clicked, this, [] { OpenOrganisationMatching(); });
    g1->setRowStretch(4, 1);
    m_page1->addWidget(p1r);

    auto* p1t = new QWidget(m_page1);
    auto* g2 = new QGridLayout(p1t);
    g2->addWidget(new QLabel(QStringLiteral("组织机构："), p1t), 0, 0);
    m_orgs = new QComboBox(p1t);
    m_orgs->setObjectName(QStringLiteral("lstFW"));
    g2->addWidget(m_orgs, 0, 1, 1, 2);
    m_orgCode = new QLabel(QStringLiteral("机构代码："), p1t);
    g2->addWidget(m_orgCode, 1, 1, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral("行业类别："), p1t), 2, 0);
    m_trade = new QLineEdit(p1t);
    m_trade->setReadOnly(true);
    g2->addWidget(m_trade, 2, 1, 1, 2);
    m_tradeCode = new QLabel(QStringLiteral("行业代码："), p1t);
    // The code labels come and go without moving the boxes below them.
    for (QLabel* l : {m_orgCode, m_tradeCode}) {
        QSizePolicy keep = l->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        l->setSizePolicy(keep);
    }
    g2->addWidget(m_tradeCode, 3, 1, 1, 2);
    m_setLabel = new QLabel(QStringLiteral("打开账套文件："), p1t);
    m_set = new QLineEdit(p1t);
    m_set->setObjectName(QStringLiteral("txtSet"));
    m_setBrowse = lookButton(p1t);
    g2->addWidget(m_setLabel, 4, 0);
    g2->addWidget(m_set, 4, 1);
    g2->addWidget(m_setBrowse, 4, 2);
    g2->setRowStretch(5, 1);
    m_page1->addWidget(p1t);
    auto* p1 = new QWidget(pages());
    auto* c1 = new QVBoxLayout(p1);
    m_instruction = wrappedLabel(QString(), p1);
    c1->addWidget(m_instruction);
    c1->addWidget(m_page1, 1);
    addPage(p1);

    // Page 2: the run.
    m_run = new common::WizardRunPage(pages());
    addPage(m_run);

    // toggled fires both when the button is checked and when it is unchecked, so this one
    // connection covers a change in either direction.
    connect(optReport(), &QRadioButton::toggled, this, &wizDex::modeChanged);
    connect(m_choice->browse(), &QPushButton::clicked, this, [this] {
        txtFile()->clear();
        // The same box names a template when receiving and an account set when reporting, so the
        // filter is picked at the moment of the click.
        txtFile()->setText(askFile(optReceive()->isChecked() ? kXmlFilter : kSetFilter, false));
    });
    connect(xmlBrowse, &QPushButton::clicked, this, [this] {
        m_xml->clear();
        m_xml->setText(askFile(kXmlFilter, true));
    });
    connect(m_setBrowse, &QPushButton::clicked, this, [this] {
        m_set->clear();
        m_set->setText(askFile(kSetFilter, false));
    });
    // This also fires when next() refills the list: with -1 when the list is cleared, and with 0
    // when the first item goes into the empty box.
    connect(m_orgs, &QComboBox::currentIndexChanged, this, &wizDex::organisationChosen);
    setCloseQuestion(QStringLiteral("确定要退出集团数据交换向导吗?"), admin::ProductTitle());
    // Called by hand because no toggled signal has arrived yet to set up the file row for the
    // initial choice.
    modeChanged();
    resize(560, 380);
    common::PrepareForm(this, common::FormFlags::Dialog);
    showPage(0);
}

// The file row is hidden in one case of four: reporting on the open set, where the source is
// already known. Receiving needs a template file even on the open set.
void wizDex::modeChanged() {
    const bool receiving = optReceive()->isChecked();
    m_choice->setFileRowVisible(receiving || !m_onOpenSet);
    m_choice->fileLabel()->setText(receiving ? QStringLiteral("打开模板文件： ") : QStringLiteral("打开账套文件： "));
}

// Makes the set at `path` the current one, and succeeds at once when it already is. `blank` and
// `missing` are the texts for an empty path and for a file that is not there. Page 0 passes empty
// texts because it has already tested both cases itself.
bool wizDex::openChosenSet(const QString& path, const QString& blank, const QString& missing) {
    if (path.isEmpty()) {
        common::ShowInfo(blank);
        return false;
    }
    if (!QFileInfo::exists(path)) {
        common::ShowInfo(missing);
        return false;
    }
    Db* open = db::CurrentDb();
    // Canonical paths let two spellings of the same file compare equal, so the open set is not
    // closed and opened again. A file that does not exist has an empty canonical path, which is
    // why the existence test comes first.
    if (open && QFileInfo(path).canonicalFilePath() == QFileInfo(open->path()).canonicalFilePath())
        return true;
    // The set chosen here becomes the current one: the windows of the set
    // open before are closed.
    if (!admin::OpenAccountSet(path, true)) {
        common::ShowInfo(QStringLiteral("账套文件打开错误"));
        return false;
    }
    return true;
}

bool wizDex::administrator() {
    return AskGroupAdministrator();
}

// Each failed check shows its message or stays silent, then returns without changing the page, so
// the user can correct the input and press the button again.
void wizDex::next() {
    if (page() == 0) {
        const bool receiving = optReceive()->isChecked();
        const QString path = txtFile()->text().trimmed();
        if (receiving) {
            if (path.isEmpty()) {
                common::ShowInfo(QStringLiteral("模板文件名称不能为空"));
                txtFile()->setFocus();
                return;
            }
            if (!QFileInfo::exists(path)) {
                common::ShowInfo(QStringLiteral("模板文件不存在,必需输入已存在模板文件名!"));
                txtFile()->setFocus();
                return;
            }
        } else if (!m_onOpenSet) {
            if (path.isEmpty()) {
                common::ShowInfo(QStringLiteral("账套文件名称不能为空"));
                txtFile()->setFocus();
                return;
            }
            if (!QFileInfo::exists(path)) {
                common::ShowInfo(QStringLiteral("账套文件不存在,必需输入已存在账套文件名!"));
                txtFile()->setFocus();
                return;
            }
        }
        // The open set is the one worked on only on the open set; another
        // set is tested once it is open (the role is that set's).
        if (m_onOpenSet && !administrator())
            return;
        if (!receiving) {
            // When receiving, the set is not opened here: its box is on page 1, and the page 1
            // branch below opens it.
            if (!m_onOpenSet && !openChosenSet(path, QString(), QString()))
                return;
            // The role can be asked only now, since it belongs to the set that has just become
            // current.
            if (!m_onOpenSet && !administrator())
                return;
            Db* db = db::CurrentDb();
            if (!db) {
                common::ShowInfo(QStringLiteral("账套文件打开错误"));
                return;
            }
            setWindowTitle(QStringLiteral("上报数据"));
            m_instruction->setText(QStringLiteral("您已经选择了“上报数据”,请选取要生成的XML文件名。"));
            // The boxes start at the set's current year and period. If a query fails they show
            // 2000 and 1, both of which lie inside the ranges given to the spin boxes.
            m_year->setValue(int(db->scalar(QStringLiteral("SELECT FCurrYear FROM GLPref")).valueOr(Value(2000)).toInt()));
            m_period->setValue(int(db->scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt()));
            m_page1->setCurrentIndex(0);
            m_send->setVisible(!GetTransferTaskProgram().isEmpty());
        } else {
            // The template is loaded before the page changes, so a file that cannot be read keeps
            // the user on page 0 with the reason shown.
            auto doc = xml_table::XmlTableDocument::load(path);
            if (!doc) {
                common::ShowInfo(QStringLiteral("准备导入时发生错误,请检查数据文件是否正确。") + QStringLiteral("\n") +
                                 doc.error().text);
                return;
            }
            // The document is kept because trade names are looked up in it on page 1 and run()
            // imports from it. Coming through page 0 again replaces it.
            m_template = std::move(*doc);
            m_orgList = TemplateOrganisations(*m_template);
            m_orgs->clear();
            for (const Organisation& o : m_orgList)
                m_orgs->addItem(o.name);
            // Adding the first organisation to the empty list selected it and ran
            // organisationChosen(0). The selection is taken back so that the user has to choose,
            // and the lines below undo what that call showed and stored.
            m_orgs->setCurrentIndex(-1);
            m_orgCode->hide();
            m_tradeCode->hide();
            m_trade->clear();
            m_tradeNumber.clear();
            m_setLabel->setVisible(!m_onOpenSet);
            m_set->setVisible(!m_onOpenSet);
            m_setBrowse->setVisible(!m_onOpenSet);
            setWindowTitle(QStringLiteral("接收模板"));
            m_instruction->setText(QStringLiteral("您已经选择了“接收模板”，请选取接收模板数据的账套文件名。。"));
            m_page1->setCurrentIndex(1);
        }
        btnNext()->setText(QStringLiteral("完成"));
        showPage(1);
        (receiving ? static_cast<QWidget*>(m_orgs) : static_cast<QWidget*>(m_xml))->setFocus();
        return;
    }
    if (page() == 1) {
        if (optReport()->isChecked()) {
            if (m_xml->text().trimmed().isEmpty()) {
                common::ShowInfo(QStringLiteral("必需输入导出XML文件名"));
                m_xml->setFocus();
                return;
            }
        } else {
            const QString set = m_set->text().trimmed();
            if (!m_onOpenSet && set.isEmpty()) {
                common::ShowInfo(QStringLiteral("账套文件名称不能为空"));
                m_set->setFocus();
                return;
            }
            // This comes before the set is opened, because opening has a lasting effect: it
            // changes the current set and closes the windows of the old one. A missing
            // organisation should not cost the user that.
            if (m_orgs->currentIndex() < 0) {
                common::ShowInfo(QStringLiteral(" 组织机构不能为空"));
                m_orgs->setFocus();
                return;
            }
            if (!m_onOpenSet && !openChosenSet(set, QStringLiteral("账套文件名称不能为空"),
                                               QStringLiteral("必需输入存在的账套文件名"))) {
                m_set->setFocus();
                return;
            }
            if (!m_onOpenSet && !administrator())
                return;
        }
        // Arms run() for one more pass; without it a second trip through the wizard would find
        // m_ran still true and do nothing.
        m_ran = false;
        runStarted(2, [this] { run(); });
        return;
    }
    // Page 2: back to the start.
    m_run->reset();
    backToStart();
}

void wizDex::organisationChosen(int index) {
    // -1 arrives whenever the list is cleared or deselected. The template is tested because the
    // trade name is read from it below.
    if (index < 0 || index >= m_orgList.size() || !m_template)
        return;
    const Organisation& o = m_orgList[index];
    m_orgCode->setText(QStringLiteral("组织机构代码：") + o.number);
    m_orgCode->show();
    // The trade number and the model flag are copied to members, since run() takes them from there
    // and not from the list entry.
    m_tradeNumber = o.tradeNumber;
    m_useModel = o.useModel;
    m_trade->setText(TemplateTradeName(*m_template, o.tradeNumber));
    m_tradeCode->setText(QStringLiteral("行业类别代码：") + o.tradeNumber);
    m_tradeCode->show();
}

void wizDex::run() {
    // run() is public and is also called by the timer, so the flag, set before any work, makes the
    // second call return at once. The page test stops a late call after the user has left the run
    // page.
    if (m_ran || page() != 2)
        return;
    m_ran = true;
    m_run->start();
    WizardLog log(*m_run);
    // Fetched here and not earlier, because next() may have made another set current since the
    // wizard opened.
    Db* db = db::CurrentDb();
    if (optReport()->isChecked()) {
        // Without a current set the outcome is Failed and nothing is called.
        const ReportOutcome r =
            db ? ExportGroupReport(*db, {m_xml->text().trimmed(), m_year->value(), m_period->value()}, log,
                                   [] { OpenIndustryAccountExport(); })
               : ReportOutcome::Failed;
        // A refused path empties the box, so the check on page 1 demands a new name before another
        // run. The status below still reports a failure.
        if (r == ReportOutcome::PathRefused)
            m_xml->clear();
        if (r == ReportOutcome::Written) {
            // The scratch data is dropped after a written report only. Reaching this point implies
            // db is not null, since a null one gave Failed.
            DropAllScratch(*db);
            m_run->status()->setText(QStringLiteral("上报集团应用数据已经导出完成"));
            if (m_send->isVisible() && m_send->isChecked())
                StartTransferProgram();
        } else {
            m_run->status()->setText(QStringLiteral("上报集团应用数据导出失败"));
        }
    } else {
        const int i = m_orgs->currentIndex();
        TemplateChoice choice;
        if (i >= 0 && i < m_orgList.size()) {
            choice.fwNumber = m_orgList[i].number;
            choice.fwName = m_orgs->currentText();
            choice.tradeNumber = m_tradeNumber;
            choice.tradeName = m_trade->text();
            choice.useModel = m_useModel;
        }
        // The tests run from left to right, so neither pointer nor template is dereferenced when
        // it is absent, and the run then counts as failed.
        const bool ok = db && m_template && ReceiveGroupTemplate(*db, *m_template, choice, log);
        m_run->status()->setText(ok ? QStringLiteral("集团应用数据模板已经导入完成") : QStringLiteral("集团应用数据模板导入失败"));
    }
    // Reached after success and failure alike, so the frame leaves its running state in both
    // cases.
    runFinished();
    btnNext()->setFocus();
}

// next() gave the window a title for the chosen direction; stepping back replaces it with a
// general one, as the direction may change.
void wizDex::previous() {
    WizardFrame::previous();
    setWindowTitle(common::ProductName() + QStringLiteral("—数据向导"));
}

void RunGroupWizard(bool onOpenSet) {
    // A wizard for the open set has nothing to work on without one, so it is not shown and no
    // message appears.
    if (onOpenSet && !db::CurrentDb())
        return;
    wizDex wizard(onOpenSet, QApplication::activeWindow());
    wizard.exec();
}

}  // namespace qb::exchange::group
