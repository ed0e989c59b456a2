/*
 * Lists the cheque books bought from banks in a ledger grid and lets the user add, modify and
 * delete them. OpenChequePurchases() checks the right and keeps to one window; the window reads
 * the records into m_books in rebuild(), and rowText() and currentBook() translate grid rows to
 * positions in that vector. The row commands open dlgEditBankAcnt, which checks and saves a record
 * itself, or delete directly, and then refresh the list. Because activation also rebuilds, a
 * pointer into m_books may not outlive a dialog or message box.
 */
#include "cashier/frmBankAccount.h"

#include "admin/rights.h"
#include "basedata/lookup_lists.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "books/shell/filter_rows.h"
#include "cashier/cashier_windows.h"
#include "cashier/cashier_prefs.h"
#include "common/coded_list_widgets.h"
#include "common/commands/launch_plan.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The QPointer turns null by itself when the window is destroyed, so the next launch makes a new
// one without any cleanup here.
QPointer<frmBankAccount>& openWindow() {
    static QPointer<frmBankAccount> w;
    return w;
}

books::BookWindowSetup setupOf() {
    return CashierBookSetup("frmBankAccount", books::BookPrintRight::none(), "F006058", "F006062", "F006063", "F006064");
}

// The captions follow the cells of rowText(); the first is blank because column 1 holds the record
// id and is hidden.
const char kHeader[] = "|银行名称|账号|币别|支票号码|有效期(天数)|";

}  // namespace

// --- dlgEditBankAcnt --------------------------------------------------------------

dlgEditBankAcnt::dlgEditBankAcnt(Db& db, const ChequeBook* book, QWidget* parent)
    : QDialog(parent), m_db(db), m_modify(book != nullptr) {
    setObjectName(QStringLiteral("dlgEditBankAcnt"));
    setWindowTitle(u("支票购置登记"));
    txtBankName = new QLineEdit(this);
    txtBankName->setObjectName(QStringLiteral("txtBankName"));
    txtBankName->setMaxLength(30);
    txtBankAcnt = new QLineEdit(this);
    txtBankAcnt->setObjectName(QStringLiteral("txtBankAcnt"));
    txtBankAcnt->setMaxLength(30);
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, false, false);
    txtChqNoArea = new QLineEdit(this);
    txtChqNoArea->setObjectName(QStringLiteral("txtChqNoArea"));
    txtChqNoArea->setMaxLength(255);
    txtChqNoArea->setMinimumWidth(260);
    dateBuy = new QDateEdit(this);
    dateBuy->setObjectName(QStringLiteral("dateBuy"));
    dateBuy->setCalendarPopup(true);
    common::ApplyDateFormat(dateBuy);
    dateBuy->setDate(QDate::currentDate());
    txtDateDiff = new QSpinBox(this);
    txtDateDiff->setObjectName(QStringLiteral("txtDateDiff"));
    txtDateDiff->setRange(0, 99999);
    auto* form = new QFormLayout;
    form->addRow(u("银行名称："), txtBankName);
    form->addRow(u("银行账号："), txtBankAcnt);
    form->addRow(u("币别："), lstCy);
    form->addRow(u("支票号码："), txtChqNoArea);
    form->addRow(u("购置日期："), dateBuy);
    auto* days = new QHBoxLayout;
    days->addWidget(txtDateDiff);
    days->addWidget(new QLabel(u("天"), this));
    days->addStretch();
    form->addRow(u("支票有效期："), days);
    btnOK = new QPushButton(u(m_modify ? "确认" : "增加"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(u(m_modify ? "取消" : "关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without auto-default buttons QDialog has none to press on Enter from a text box;
    // keyPressEvent() below decides what Enter does.
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);
    books::LayOutFormOverButtons(this, form, {btnOK, btnCancel});
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (book) {
        // The whole record is kept so that ok() can start from it and carry over what has no box,
        // such as the id.
        m_original = *book;
        txtBankName->setText(book->bankName);
        txtBankAcnt->setText(book->bankAccount);
        txtChqNoArea->setText(book->ranges);
        txtDateDiff->setValue(book->validDays);
        if (book->purchaseDate.isValid())
            dateBuy->setDate(book->purchaseDate);
        common::SelectComboByCode(lstCy, book->currency);
    }
    common::PrepareForm(this, common::FormFlags::Dialog);
}

bool dlgEditBankAcnt::ok() {
    ChequeBook b = m_original;
    b.bankName = txtBankName->text();
    b.bankAccount = txtBankAcnt->text();
    b.ranges = txtChqNoArea->text();
    b.currency = common::ComboItemCode(lstCy).trimmed();
    b.purchaseDate = dateBuy->date();
    b.validDays = txtDateDiff->value();
    // The result has two layers: an error means that the check itself could not run, while
    // passed() being false means that it ran and refused the input. The original goes along only
    // for a modification, so an add is judged without one.
    auto check = CheckChequeBook(m_db, b, m_modify ? &m_original : nullptr);
    if (!check) {
        ClearCurrentError();
        common::ReportError(check.error().text);
        return false;
    }
    if (!check->passed()) {
        common::ShowInfo(check->message);
        QLineEdit* boxes[] = {txtBankName, txtBankAcnt, txtChqNoArea};
        // check->field counts from 1, so 1 is the bank name, 2 the account and 3 the cheque
        // numbers; a refusal has to carry one of these three, as the index is not checked.
        boxes[check->field - 1]->setFocus();
        return false;
    }
    auto saved = SaveChequeBook(m_db, b);
    if (!saved) {
        ClearCurrentError();
        common::ReportError(saved.error().text);
        return false;
    }
    // A modification closes with the tag OK, which modifyBook() reads. An add stays open for the
    // next book: m_added goes up and the boxes are reset except the purchase date, which carries
    // over.
    if (m_modify) {
        m_tag = QStringLiteral("OK");
        accept();
        return true;
    }
    ++m_added;
    txtBankName->clear();
    txtBankAcnt->clear();
    txtChqNoArea->clear();
    lstCy->setCurrentIndex(0);
    txtDateDiff->setValue(0);
    txtBankName->setFocus();
    return true;
}

void dlgEditBankAcnt::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()) || common::HandleCalculatorKeys(this, event->key()))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        if (auto* b = qobject_cast<QPushButton*>(focus)) {
            b->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- frmBankAccount --------------------------------------------------------------

frmBankAccount::frmBankAccount(Db& db, QWidget* parent) : books::BookWindow(db, setupOf(), parent) {
    setWindowTitle(u("支票管理"));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    books::BookRowCommands rows;
    rows.add = [this] { addBook(); };
    rows.modify = [this] { modifyBook(); };
    rows.remove = [this] { deleteBook(); };
    // Add works on an empty list; the other commands need a selected record, so rowChanged has to
    // refresh the tools.
    rows.enabled = [this](const QString& command) {
        return command == QLatin1String("Add") || currentBook() != nullptr;
    };
    setRowCommands(rows);
    auto request = [this](int row, QString& text, QColor& back) { text = rowText(row, &back); };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest(request);
    onRowDrill([this] { modifyBook(); }, [this] { modifyBook(); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this] { updateTools(); });

    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    db::WriteLog(db, QStringLiteral("TR001001"), db::LogState::Started);
    ldg->setFixedRows(0);
    ldg->setCols(6);
    ldg->setRows(1);
    ldg->setFixedRows(1);
    const int align[] = {1, 0, 0, 0, 0, 1};
    for (int c = 1; c <= 6; ++c) {
        ldg->setColHidden(c, c == 1);
        ldg->setColAlignment(c, align[c - 1]);
    }
    auto prefs = ReadCashierPrefs(db);
    ClearCurrentError();
    for (LedgerGrid* grid : {ldg, ldgPrint}) {
        grid->setLedgerName(u(kBankAccountTitle));
        grid->setTextLineText(1, u(kBankAccountTitle));
        grid->setTextLineText(3, u("单位名称：") + (prefs ? prefs->company : QString()) + u("|"));
        grid->setTextLineText(4, u("银行账号资料：|"));
    }
    if (!common::LoadLedgerLayout(db, layoutId(), m_page, *ldg))
        resetColumnWidths();
    // Set again whichever way the widths came about, so that the id column is hidden after a
    // stored layout was loaded too.
    ldg->setColHidden(1, true);
}

frmBankAccount::~frmBankAccount() = default;

void frmBankAccount::resetColumnWidths() {
    const int w = books::WidthUnit(*ldg);
    const int units[] = {10, 20, 20, 10, 30, 20};
    for (int c = 1; c <= 6; ++c)
        ldg->setColWidth(c, units[c - 1] * w);
    ldg->setColHidden(1, true);
}

void frmBankAccount::rebuild() {
    common::BeginWait();
    db::WriteLog(db(), QStringLiteral("F006001"), db::LogState::Started);
    // The selection is kept by row number, not by record. With one header row and three books the
    // last is row 4; after it is deleted there are 3 rows, so 4 no longer fits and the first book,
    // row 2, is selected.
    const int keep = ldg->currentRow();
    auto books = ReadChequeBooks(db());
    if (!books) {
        ClearCurrentError();
        // A failed read shows an empty list instead of leaving records that may be out of date.
        m_books.clear();
    } else {
        m_books = std::move(*books);
    }
    ldg->setRows(ldg->fixedRows() + int(m_books.size()));
    ldg->reloadRows();
    if (keep > ldg->fixedRows() && keep <= ldg->rows())
        ldg->setCurrentRow(keep);
    else if (!m_books.empty())
        ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
    common::EndWait();
}

QString frmBankAccount::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= ldg->fixedRows())
        return u(kHeader);
    // Grid rows count from 1: under one header row, row 2 is index 0 of m_books. A row outside the
    // list gives empty text.
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_books.size()))
        return QString();
    const ChequeBook& b = m_books[size_t(i)];
    return books::JoinCells({QString::number(b.id), b.bankName, b.bankAccount, b.currency, b.ranges,
                             QString::number(b.validDays)},
                            QChar(QChar::Null));
}

// The pointer is into m_books and is good only until the next rebuild(), which replaces the
// contents; it is null on the header or in an empty list.
const ChequeBook* frmBankAccount::currentBook() const {
    const int i = ldg->currentRow() - ldg->fixedRows() - 1;
    return i >= 0 && i < int(m_books.size()) ? &m_books[size_t(i)] : nullptr;
}

// runDialog, when set, takes the place of exec(), so a caller can drive the dialog without its
// modal loop.
void frmBankAccount::showDialog(dlgEditBankAcnt& dialog) {
    if (runDialog)
        runDialog(dialog);
    else
        dialog.exec();
}

void frmBankAccount::addBook() {
    db::WriteLog(db(), QStringLiteral("F006059"), db::LogState::Started);
    // One visit can save several books, since the dialog stays open after each, so the list is
    // reread once it closes without asking how many were added.
    dlgEditBankAcnt dialog(db(), nullptr, this);
    showDialog(dialog);
    db::WriteLog(db(), QStringLiteral("F006059"), db::LogState::Succeeded);
    rebuild();
}

void frmBankAccount::modifyBook() {
    const ChequeBook* book = currentBook();
    if (!book)
        return;
    db::WriteLog(db(), QStringLiteral("F006060"), db::LogState::Started);
    // The dialog works on a fresh copy from the database, since the listed one may have been
    // changed or deleted meanwhile. A failed read and a missing record are handled alike.
    auto stored = ReadChequeBook(db(), book->id);
    ClearCurrentError();
    if (!stored || !*stored) {
        common::ShowInfo(u(kBookNotFoundText));
        db::WriteLog(db(), QStringLiteral("F006060"), db::LogState::Cancelled);
        rebuild();
        return;
    }
    dlgEditBankAcnt dialog(db(), &**stored, this);
    showDialog(dialog);
    // showDialog() returns nothing, so the tag is what tells a saved change from a cancel.
    if (dialog.tag() == QLatin1String("OK")) {
        rebuild();
        db::WriteLog(db(), QStringLiteral("F006060"), db::LogState::Succeeded);
    } else {
        db::WriteLog(db(), QStringLiteral("F006060"), db::LogState::Cancelled);
    }
}

void frmBankAccount::deleteBook() {
    const ChequeBook* book = currentBook();
    if (!book)
        return;
    // The id is copied because closing a message box can make this window active again, and the
    // rebuild that event() then runs destroys the record book points to.
    const std::int64_t id = book->id;
    db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Started);
    auto state = ChequeBookDeletable(db(), id);
    ClearCurrentError();
    if (state && *state == BookDeletion::Gone) {
        common::ShowInfo(u(kBookGoneText));
        db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Cancelled);
        rebuild();
        return;
    }
    if (state && *state == BookDeletion::InUse) {
        common::ShowInfo(u(kBookInUseText));
        db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Failed);
        return;
    }
    if (!common::AskYesNo(u(kBookAskDeleteText), false)) {
        db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Cancelled);
        return;
    }
    auto deleted = DeleteChequeBook(db(), id);
    ClearCurrentError();
    if (deleted && *deleted == BookDeletion::InUse) {
        // A cheque was issued from the book while the question was open.
        common::ShowInfo(u(kBookInUseText));
        db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Failed);
    } else if (deleted && *deleted == BookDeletion::Deleted) {
        db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Succeeded);
    } else {
        // Reached on an error or another outcome, such as a record already gone; the rebuild below
        // shows what is stored now.
        db::WriteLog(db(), QStringLiteral("F006061"), db::LogState::Cancelled);
    }
    rebuild();
}

// Refresh stores the user's layout before rereading; ColWidth resets first and stores after, so
// that the default widths are what is saved. False tells the caller that the tool was not handled
// here.
bool frmBankAccount::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        saveLayout();
        rebuild();
    } else if (tool == QLatin1String("ColWidth")) {
        resetColumnWidths();
        saveLayout();
    } else {
        return false;
    }
    return true;
}

bool frmBankAccount::contentToolEnabled(const QString& tool) const {
    return tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmBankAccount::showEvent(QShowEvent* event) {
    books::BookWindow::showEvent(event);
    rebuild();
}

bool frmBankAccount::event(QEvent* event) {
    // Picks up changes made elsewhere when the user comes back to the window; the event still goes
    // on to the base class.
    if (event->type() == QEvent::WindowActivate && isVisible())
        rebuild();
    return books::BookWindow::event(event);
}

// The print step logs F006006, states 1 and 3, inside the print command's
// F006058.
void frmBankAccount::beforeGridPrint(LedgerGrid& source, bool) {
    db::WriteLog(db(), QStringLiteral("F006006"), db::LogState::Started);
    // ldgPrint is brought into line with ldg just before printing; when ldg itself is the source
    // there is nothing to mirror.
    if (&source == ldgPrint)
        books::MirrorGrid(*ldg, *ldgPrint);
}

void frmBankAccount::afterGridPrint(LedgerGrid&) {
    db::WriteLog(db(), QStringLiteral("F006006"), db::LogState::Succeeded);
}

void frmBankAccount::closeEvent(QCloseEvent* event) {
    saveLayout();
    books::BookWindow::closeEvent(event);
}

frmBankAccount* OpenChequePurchasesWindow() {
    return openWindow().data();
}

void OpenChequePurchases() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 1024, true))
        return;
    if (openWindow()) {
        books::BringBookWindowForward(openWindow());
        return;
    }
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("F006057");
    plan.windowName = QStringLiteral("frmBankAccount");
    plan.create = [db]() -> QWidget* {
        auto* w = new frmBankAccount(*db);
        // Registered at creation so that a second launch finds this window and brings it forward.
        openWindow() = w;
        return w;
    };
    plan.filter = [](QWidget*) { return true; };
    common::LaunchWindow(plan);
}

}  // namespace qb::cashier
