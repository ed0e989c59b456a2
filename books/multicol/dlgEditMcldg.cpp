/*
 * Builds the editor dialog for one ledger definition and carries its columns from the database
 * into a tree widget and back. The tree is the working copy: rows() and setRows() convert it, and
 * the add, remove, move and fill actions change it in place until save() checks and stores the
 * whole list. Text and selection signals link the boxes with the list in both directions, with
 * m_busy muting the handlers that test it. m_cls holds the current item class, while the caption
 * of m_codeLabel doubles as the switch between account codes and item codes.
 */
#include "books/multicol/dlgEditMcldg.h"

#include "books/shell/filter_rows.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::books {

namespace {

// Captions also serve as state here, such as the side text in the list, so writing and comparing
// both go through this conversion.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Signals are connected before an existing definition is loaded, so that filling the ledger box
// runs ledgerChanged and sets up the class box and m_cls. A definition that can't be read, or the
// lack of a database, only sets m_missing; the caller has to test missing() before showing the
// dialog.
dlgEditMcldg::dlgEditMcldg(std::int32_t id, QWidget* parent) : QDialog(parent), m_id(id) {
    setObjectName(QStringLiteral("dlgEditMcldg"));
    setWindowTitle(u("多栏明细账"));
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);
    m_ledger = new QLineEdit(this);
    m_ledger->setObjectName(QStringLiteral("txtLdgAcct"));
    m_lookLedger = MakeLookButton(this, "btnLookupLdgAcct", true);
    m_ledgerName = new QLabel(this);
    m_ledgerName->setObjectName(QStringLiteral("lblLedgerName"));
    grid->addWidget(new QLabel(u("多栏账科目："), this), 0, 0);
    grid->addLayout(FilterRow({m_ledger, m_lookLedger, m_ledgerName}), 0, 1);
    m_clsLabel = new QLabel(u("核算项目类别："), this);
    m_clsLabel->setObjectName(QStringLiteral("lblCls"));
    m_clsBox = new QComboBox(this);
    m_clsBox->setObjectName(QStringLiteral("cmbCls"));
    grid->addWidget(m_clsLabel, 1, 0);
    grid->addWidget(m_clsBox, 1, 1);
    m_codeLabel = new QLabel(u("科目代码"), this);
    m_codeLabel->setObjectName(QStringLiteral("lblAcctID"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("txtAcctID"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtColName"));
    m_debit = new QRadioButton(u("借方"), this);
    m_debit->setObjectName(QStringLiteral("optDebit"));
    m_credit = new QRadioButton(u("贷方"), this);
    m_credit->setObjectName(QStringLiteral("optCredit"));
    m_debit->setChecked(true);
    grid->addWidget(m_codeLabel, 2, 0);
    grid->addLayout(FilterRow({m_code, new QLabel(u("栏目名称："), this), m_name, m_debit, m_credit}), 2, 1);

    auto* body = new QHBoxLayout;
    main->addLayout(body);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstCols"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({u("方向"), u("代码"), u("栏目名称")});
    m_list->setMinimumWidth(420);
    body->addWidget(m_list);
    auto* buttons = new QVBoxLayout;
    body->addLayout(buttons);
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(u(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // box could then press one of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_add = button("btnAdd", "增加");
    m_remove = button("btnRemove", "删除");
    QPushButton* up = button("btnMoveUp", "上移");
    QPushButton* down = button("btnMoveDown", "下移");
    QPushButton* fill = button("btnAutoFill", "自动编排");
    buttons->addStretch();
    const OkCancelRow okRow = MakeOkCancelRow(this, [this] { save(); });
    main->addLayout(okRow.row);
    m_add->setEnabled(false);
    m_remove->setEnabled(false);
    m_clsBox->setEnabled(false);
    m_clsLabel->setEnabled(false);

    connect(m_ledger, &QLineEdit::textChanged, this, [this] { ledgerChanged(); });
    connect(m_lookLedger, &QPushButton::clicked, this, [this] { common::LookUpAccountIntoBox(m_ledger, m_lookLedger); });
    // Refilling the box in ledgerChanged moves the index too, so m_busy blocks those signals and
    // ledgerChanged sets m_cls itself. Index -1 means an empty box, which has no class to read.
    connect(m_clsBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_busy || i < 0)
            return;
        m_cls = m_clsBox->itemData(i).toInt();
        // codeChanged, addRow and keyPressEvent compare this caption with the account wording to
        // tell the two kinds of code apart, so the wording must stay the same in all of them.
        m_codeLabel->setText(m_cls <= 0 ? u("科目代码") : u("核算项目代码"));
    });
    connect(m_code, &QLineEdit::textChanged, this, [this] { codeChanged(); });
    // With a row selected the button stays as it is, because addRow will then overwrite that row.
    // Without one, code and name must both be non-blank before a row can be appended.
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        if (m_list->currentItem() == nullptr || !m_list->currentItem()->isSelected())
            m_add->setEnabled(!m_code->text().trimmed().isEmpty() && !m_name->text().trimmed().isEmpty());
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeRow(); });
    connect(up, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(fill, &QPushButton::clicked, this, [this] { autoFill(); });

    if (m_id != 0) {
        Db* db = db::CurrentDb();
        const auto def = db ? LoadMcDefinition(*db, m_id) : std::nullopt;
        if (!def) {
            m_missing = true;
        } else {
            m_ledgerName->setText(def->name);
            m_ledger->setText(def->account);
            // Its ledger account stays: the window reads the definition's
            // account to choose the ledger's shape.
            m_ledger->setReadOnly(true);
            m_lookLedger->setEnabled(false);
            setRows(def->rows);
            // The side counts found at loading go back to SaveMcDefinition unchanged, whatever
            // happens to the list meanwhile.
            m_debitAtLoad = def->debitCount;
            m_creditAtLoad = def->creditCount;
        }
    }
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Inverse of setRowText: only the text 贷 counts as credit, and the class comes from the user data
// of column 0. A row showing 贷, 5502, 差旅费 with class 0 gives credit true, code 5502, name 差旅费 and
// class 0.
std::vector<McEditRow> dlgEditMcldg::rows() const {
    std::vector<McEditRow> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = m_list->topLevelItem(i);
        out.push_back({it->text(0) == u("贷"), it->text(1), it->text(2), it->data(0, Qt::UserRole).toInt()});
    }
    return out;
}

// `index` must name an existing row, since the item is used without a test.
void dlgEditMcldg::setRowText(int index, const McEditRow& r) {
    QTreeWidgetItem* it = m_list->topLevelItem(index);
    it->setText(0, r.credit ? u("贷") : u("借"));
    it->setText(1, r.code);
    it->setText(2, r.name);
    it->setData(0, Qt::UserRole, r.cls);
}

void dlgEditMcldg::setRows(const std::vector<McEditRow>& rows) {
    // clear() deletes the old items, so no pointer to a row may be kept across this call.
    m_list->clear();
    for (const McEditRow& r : rows) {
        m_list->addTopLevelItem(new QTreeWidgetItem);
        setRowText(m_list->topLevelItemCount() - 1, r);
    }
}

// Runs on every edit of the ledger box, so half-typed codes are normal: a text that is no account
// leaves the class box, m_cls and the caption as they were. For a known account its classes decide
// the mode, item codes if there are some and account codes if not. The column list isn't touched.
void dlgEditMcldg::ledgerChanged() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const QString code = m_ledger->text().trimmed();
    const auto exists = db->scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {code});
    ClearCurrentError();
    if (!exists || exists->isEmpty())
        return;
    const std::vector<McClassChoice> classes = McItemClasses(*db, code);
    m_busy = true;
    m_clsBox->clear();
    for (const McClassChoice& c : classes)
        m_clsBox->addItem(c.name, c.cls);
    m_busy = false;
    const bool items = !classes.empty();
    m_clsBox->setEnabled(items);
    m_clsLabel->setEnabled(items);
    if (items) {
        // Adding the first entry has already made it current, so this emits no signal and the
        // class and caption are set by hand.
        m_clsBox->setCurrentIndex(0);
        m_cls = classes.front().cls;
        m_codeLabel->setText(u("核算项目代码"));
    } else {
        m_cls = 0;
        m_codeLabel->setText(u("科目代码"));
    }
}

// Looks the code up as an item of m_cls or as an account, depending on the caption, and copies the
// name found into the name box; an unknown code leaves the name alone.
void dlgEditMcldg::codeChanged() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    m_busy = true;
    const QString code = m_code->text().trimmed();
    const bool itemMode = m_codeLabel->text() != u("科目代码");
    const auto name = itemMode ? db->scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                                            {m_cls, code})
                               : db->scalar(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"), {code});
    ClearCurrentError();
    if (name && !name->isEmpty())
        m_name->setText(name->toText());
    int found = -1;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(1) == code)
            found = i;
    if (found >= 0) {
        m_add->setText(u("修改"));
        m_add->setEnabled(true);
        m_remove->setEnabled(true);
    } else {
        // With no selection and no current item, addRow appends the new code instead of
        // overwriting the row selected before.
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
        m_add->setText(u("增加"));
        m_add->setEnabled(!code.isEmpty() && !m_name->text().trimmed().isEmpty());
        m_remove->setEnabled(false);
    }
    // m_busy is a flag, not a count, so this also ends a guard set by a caller such as
    // selectionChanged.
    m_busy = false;
}

// Copies the selected row into the boxes. Class and caption are set first, because changing the
// code runs codeChanged, which looks the code up by them.
void dlgEditMcldg::selectionChanged() {
    if (m_busy)
        return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* it = selected.front();
    if (m_cls != 0) {
        // A row whose code is the ledger account itself is an account row even when items are in
        // use, so only the caption changes and m_cls stays.
        if (it->text(1) == m_ledger->text().trimmed()) {
            m_codeLabel->setText(u("科目代码"));
        } else {
            m_codeLabel->setText(u("核算项目代码"));
            const int i = m_clsBox->findData(it->data(0, Qt::UserRole).toInt());
            if (i >= 0)
                m_clsBox->setCurrentIndex(i);
        }
    }
    m_busy = true;
    m_code->setText(it->text(1));
    m_busy = false;
    (it->text(0) == u("借") ? m_debit : m_credit)->setChecked(true);
    // The name is written last, since codeChanged may just have put the looked-up name in the box
    // in place of the row's own.
    m_name->setText(it->text(2));
    m_remove->setEnabled(true);
}

// Overwrites the selected row or, without one, appends a row, so the kMaxMcColumns limit applies
// only when the list grows. The code is trimmed, the name is kept as typed.
void dlgEditMcldg::addRow() {
    const McEditRow r{m_credit->isChecked(), m_code->text().trimmed(), m_name->text(),
                      m_clsBox->currentIndex() >= 0 && m_codeLabel->text() != u("科目代码")
                          ? m_clsBox->currentData().toInt()
                          : 0};
    QTreeWidgetItem* current = m_list->currentItem();
    if (current && current->isSelected()) {
        setRowText(m_list->indexOfTopLevelItem(current), r);
    } else {
        if (m_list->topLevelItemCount() >= kMaxMcColumns) {
            common::ShowInfo(common::WrapText(u(kMcTooManyText), 34));
            return;
        }
        m_list->addTopLevelItem(new QTreeWidgetItem);
        const int last = m_list->topLevelItemCount() - 1;
        setRowText(last, r);
        // Without the guard, selecting the new row would copy it straight back into the boxes
        // through selectionChanged.
        m_busy = true;
        m_list->setCurrentItem(m_list->topLevelItem(last));
        m_busy = false;
    }
    m_code->setFocus();
    m_code->selectAll();
}

void dlgEditMcldg::removeRow() {
    // A tree can have a current item that isn't selected, so both are tested.
    QTreeWidgetItem* current = m_list->currentItem();
    if (!current || !current->isSelected())
        return;
    const int at = m_list->indexOfTopLevelItem(current);
    delete m_list->takeTopLevelItem(at);
    const int n = m_list->topLevelItemCount();
    if (n > 0) {
        // Selects the row that moved up, or the new last one: removing index 4 of 5 rows leaves n
        // = 4 and selects min(4, 3) = 3.
        m_list->setCurrentItem(m_list->topLevelItem(std::min(at, n - 1)));
    } else {
        m_remove->setEnabled(false);
        m_add->setText(u("增加"));
        m_add->setEnabled(false);
        m_code->clear();
        m_name->clear();
    }
}

void dlgEditMcldg::moveRow(int by) {
    QTreeWidgetItem* current = m_list->currentItem();
    if (!current || !current->isSelected())
        return;
    const int at = m_list->indexOfTopLevelItem(current);
    const int to = at + by;
    if (to < 0 || to >= m_list->topLevelItemCount())
        return;
    // The same item is taken out and put back, so its texts and class survive the move.
    QTreeWidgetItem* it = m_list->takeTopLevelItem(at);
    m_list->insertTopLevelItem(to, it);
    m_list->setCurrentItem(it);
}

void dlgEditMcldg::autoFill() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const McAutoFill fill = AutoFillMcColumns(*db, m_ledger->text().trimmed(), m_cls);
    // The empty account is tested after the call because the text shown for it comes from the
    // call's result.
    if (m_ledger->text().trimmed().isEmpty()) {
        common::ShowInfo(fill.message);
        m_ledger->setFocus();
        return;
    }
    // An empty result normally leaves the list alone. When the message says 不含下级科目, the list is
    // replaced all the same and the message is shown afterwards.
    if (fill.rows.empty() && !fill.message.contains(u("不含下级科目"))) {
        common::ShowInfo(fill.message);
        return;
    }
    setRows(fill.rows);
    m_add->setEnabled(false);
    m_remove->setEnabled(false);
    if (!fill.message.isEmpty())
        common::ShowInfo(fill.message);
}

// Every early return leaves the dialog open with its list intact. accept() is reached only after a
// successful save, so an Accepted result means that savedId() has been set.
void dlgEditMcldg::save() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const std::vector<McEditRow> list = rows();
    const QString ledger = m_ledger->text().trimmed();
    const McCheck check = CheckMcDefinition(*db, ledger, m_cls, list);
    if (!check.message.isEmpty()) {
        common::ShowInfo(check.message);
        if (check.ledgerBox)
            m_ledger->setFocus();
        if (check.row >= 0)
            m_list->setCurrentItem(m_list->topLevelItem(check.row));
        return;
    }
    QString name;
    if (m_id == 0) {
        // The name is asked before the save's transaction, not inside it.
        const QString proposed =
            db->scalar(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"), {ledger}).valueOr(Value()).toText() +
            u("明细账");
        // For an account named 管理费用 the proposal is 管理费用明细账. Cancelling or leaving the name blank
        // ends the save before anything is logged or written.
        const auto answer = common::InputText(u("多栏账名称："), u("保存多栏账"), 30, true, Value(proposed));
        if (!answer || answer->trimmed().isEmpty())
            return;
        name = *answer;
    }
    const QString logId = m_id == 0 ? QStringLiteral("F003039") : QStringLiteral("F003040");
    // The log gets 1 before the write, then 4 if it fails or 3 if it succeeds.
    db::WriteLog(db, logId, 1);
    const auto saved = SaveMcDefinition(*db, m_id, name, ledger, m_cls, list, m_debitAtLoad, m_creditAtLoad);
    if (!saved) {
        common::ReportError(saved.error().text);
        db::WriteLog(db, logId, 4);
        return;
    }
    db::WriteLog(db, logId, 3);
    m_savedId = *saved;
    m_savedName = m_id == 0 ? name : m_ledgerName->text();
    accept();
}

void dlgEditMcldg::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), QStringLiteral("dlgEditMcldg"), QString()))
        return;
    if (event->key() == Qt::Key_F7) {
        Db* db = db::CurrentDb();
        if (focusWidget() == m_ledger) {
            // setChecked() doesn't emit clicked, so the lookup has to be called here as well.
            m_lookLedger->setChecked(true);
            common::LookUpAccountIntoBox(m_ledger, m_lookLedger);
            return;
        }
        // The picker follows the caption just as codeChanged does, so a picked code is looked up
        // among the same kind of codes.
        if (focusWidget() == m_code && db) {
            QString code = m_code->text().trimmed();
            if (m_codeLabel->text() == u("科目代码")) {
                bool detailOnly = false;
                if (db::PickAccount(*db, code, detailOnly))
                    m_code->setText(code);
            } else {
                bool needDetail = false;
                if (db::PickItemOfClass(*db, m_cls, code, needDetail))
                    m_code->setText(code);
            }
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::books
