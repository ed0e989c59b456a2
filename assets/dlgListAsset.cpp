/*
 * Lets the user choose a fixed asset by browsing or by typing its code. The picker lists the
 * balance rows of one period, narrowed by category and by a check box, and each filter change runs
 * the query again. The finder accepts a typed or picked code only after the database confirms it,
 * then keeps it in a history shared by all finder windows of the process. The hook registered at
 * the end connects the two: the finder's look-up goes through common::PickAsset, which opens the
 * picker once RegisterAssetPicker has run.
 */
#include "assets/dlgListAsset.h"

#include "assets/code_tables.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Limit of the finder's history: at 16 codes, a new one pushes out the oldest.
constexpr int kHistory = 16;

}  // namespace

dlgListAsset::dlgListAsset(Db& db, const QString& start, int period, QWidget* parent)
    : QDialog(parent), m_db(db), m_start(start.trimmed()), m_period(period) {
    setObjectName(QStringLiteral("dlgListAsset"));
    setWindowTitle(u("固定资产"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u("固定资产类别："), this));
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("lstGroup"));
    // Must stay at index 0, because fill() recognises "all categories" by the index and not by the
    // id. If ReadCategories fails, this is the only entry.
    m_group->addItem(u("(全部)"), 0);
    if (auto list = ReadCategories(db))
        for (const Category& c : *list)
            m_group->addItem(c.name, c.id);
    top->addWidget(m_group, 1);
    m_includeNew = new QCheckBox(u("包括当期新增的固定资产"), this);
    m_includeNew->setObjectName(QStringLiteral("chkIncService"));
    top->addWidget(m_includeNew);
    layout->addLayout(top);
    layout->addWidget(new QLabel(u("固定资产："), this));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LstAsset"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->header()->resizeSection(0, 140);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(u("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = common::Button(this, "btnCancel", u("取消"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    // Only an enabled set has assets taken on in the period.
    auto enabled = db.scalar("SELECT FClosed FROM GLPref");
    m_includeNew->setVisible(enabled && enabled->toBool());
    // Both filters are locked, with new assets included. The lock stops only the user: the start
    // code below can still move the category.
    if (AddingAssetDocument) {
        m_group->setEnabled(false);
        m_includeNew->setEnabled(false);
        m_includeNew->setChecked(true);
    }
    // The category of the start code's asset, when it has a card and a
    // current state.
    if (!m_start.isEmpty() && m_start != QLatin1String("FAView")) {
        // The category is read from period 0 even when the list shows another m_period. The start
        // asset can therefore be absent from the list, and fill() then selects the first row.
        auto group = db.scalar("SELECT b.FGroupID FROM FACard c JOIN FABal b ON b.FAssetID = c.FAssetID AND "
                               "b.FPeriod = 0 WHERE c.FAssetID = ?",
                               {m_start});
        if (group && !group->isMissing()) {
            // findData gives -1 for a category missing from the combo box, which falls back to
            // index 0, all categories.
            const int at = m_group->findData(int(group->toInt()));
            m_group->setCurrentIndex(at >= 0 ? at : 0);
        } else {
            m_start.clear();
        }
    }
    // Connected only after the filters have their starting values, so that setting them above runs
    // no query and the single fill() below does the work.
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(m_includeNew, &QCheckBox::toggled, this, [this] { fill(); });
    fill();
    // The arrows and Enter go to the list of assets first.
    m_list->setFocus();
    resize(460, 420);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Rebuilds the list from the current filters. The selection returns to the start code, or else to
// the first row; a row the user had selected is not kept across a filter change.
void dlgListAsset::fill() {
    m_list->clear();
    // IFNULL keeps rows whose FPost is NULL: NULL <> 2 is not true in SQL and would drop them.
    QString sql = QStringLiteral("SELECT FACard.FAssetID, FACard.FAssetName FROM FABal INNER JOIN FACard ON "
                                 "FACard.FAssetID = FABal.FAssetID WHERE FABal.FPeriod = ? AND IFNULL(FABal.FPost, 0) <> 2");
    Params params{m_period};
    if (m_start == QLatin1String("FAView"))
        sql += QStringLiteral(" AND FABal.FPost = 1");
    // Unticked, only rows with FService 0 or NULL remain; NOT NULL would also be NULL, hence the
    // IFNULL.
    if (!m_includeNew->isChecked())
        sql += QStringLiteral(" AND NOT IFNULL(FABal.FService, 0)");
    const int group = m_group->currentData().toInt();
    if (m_group->currentIndex() > 0) {
        sql += QStringLiteral(" AND FABal.FGroupID = ?");
        // Parameters are bound by position: the period first, then the category, in the order of
        // the question marks.
        params.push_back(group);
    }
    sql += QStringLiteral(" ORDER BY FACard.FAssetID");
    if (auto q = m_db.prepare(sql)) {
        q->bindAll(params);
        // A failed step ends the loop just as the last row does, leaving the rows read so far.
        while (q->next().valueOr(false)) {
            auto* item = new QTreeWidgetItem(m_list, {q->value(0).toText(), q->value(1).toText()});
            if (item->text(0).compare(m_start, Qt::CaseInsensitive) == 0)
                m_list->setCurrentItem(item);
        }
    }
    const bool any = m_list->topLevelItemCount() > 0;
    // With no rows there is nothing to return, so 确定 is disabled.
    m_ok->setEnabled(any);
    if (any && !m_list->currentItem())
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// Empty when no row is current; RegisterAssetPicker treats that as no choice.
QString dlgListAsset::chosen() const {
    QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

// Returned by reference so that ok() edits the shared list itself; it lasts until the program
// ends.
QStringList& dlgFindInitFA::history() {
    static QStringList codes;
    return codes;
}

dlgFindInitFA::dlgFindInitFA(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFindInitFA"));
    setWindowTitle(u("固定资产查找"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u("固定资产编码："), this));
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("lstFAID"));
    m_code->setEditable(true);
    // Keeps Qt from adding typed text on Enter; only codes that ok() has confirmed enter the list.
    m_code->setInsertPolicy(QComboBox::NoInsert);
    m_code->addItems(history());
    // Filling an empty combo box selects its first item, so without this the box would open
    // showing the oldest code.
    m_code->setEditText(QString());
    m_code->lineEdit()->installEventFilter(this);
    row->addWidget(m_code, 1);
    auto* look = new QToolButton(this);
    look->setObjectName(QStringLiteral("btnLookFAID"));
    look->setText(QStringLiteral("..."));
    look->setFocusPolicy(Qt::NoFocus);
    row->addWidget(look);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* okButton = new QPushButton(u("确定"), this);
    okButton->setObjectName(QStringLiteral("btnOK"));
    okButton->setDefault(true);
    auto* cancel = common::Button(this, "btnCancel", u("取消"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(look, &QToolButton::clicked, this, &dlgFindInitFA::lookUp);
    connect(okButton, &QPushButton::clicked, this, &dlgFindInitFA::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QString dlgFindInitFA::foundCode() const {
    return m_code->currentText().trimmed();
}

bool dlgFindInitFA::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        lookUp();
        // The key is consumed here, while a focus-out below is still passed on after the trim.
        return true;
    }
    if (event->type() == QEvent::FocusOut)
        m_code->setEditText(m_code->currentText().trimmed());
    return QDialog::eventFilter(watched, event);
}

// The picked code only replaces the text; ok() still has to check it. On cancel the text stays as
// typed.
void dlgFindInitFA::lookUp() {
    m_code->setFocus();
    QString code = m_code->currentText();
    auto period = m_db.scalar("SELECT FCurrPeriod FROM GLPref");
    if (common::PickAsset(code, std::int16_t(period ? period->toInt() : 0)))
        m_code->setEditText(code.trimmed());
}

void dlgFindInitFA::ok() {
    const QString code = m_code->currentText().trimmed();
    m_code->setEditText(code);
    if (code.isEmpty()) {
        common::ShowInfo(u("固定资产编码不能为空！"));
        m_code->setFocus();
        return;
    }
    // Both a card and a balance row in the current period are required. A failed query gives the
    // same message as an unknown code.
    auto group = m_db.scalar("SELECT b.FGroupID FROM FACard c JOIN FABal b ON b.FAssetID = c.FAssetID AND "
                             "b.FPeriod = (SELECT FCurrPeriod FROM GLPref) WHERE c.FAssetID = ?",
                             {code});
    if (!group || group->isEmpty()) {
        common::ShowInfo(u("固定资产编码") + code + u("不存在！"));
        m_code->setFocus();
        return;
    }
    m_group = int(group->toInt());
    QStringList& codes = history();
    // The comparison is case-sensitive, and a code already present keeps its place instead of
    // moving to the end.
    if (!codes.contains(code)) {
        if (codes.size() >= kHistory)
            codes.removeFirst();
        codes << code;
        m_code->clear();
        m_code->addItems(codes);
        // clear() and addItems() change the edit text, and foundCode() reads it after the window
        // closes, so the code is put back.
        m_code->setEditText(code);
    }
    accept();
}

// The hook writes to the caller's code only when a row was accepted; without an open database or
// after a cancel it returns false and leaves the code unchanged.
void RegisterAssetPicker() {
    common::SetAssetPickerHook([](QString& code, std::int16_t period) {
        Db* db = db::CurrentDb();
        if (!db)
            return false;
        dlgListAsset picker(*db, code, period, QApplication::activeWindow());
        if (picker.exec() != QDialog::Accepted || picker.chosen().isEmpty())
            return false;
        code = picker.chosen();
        return true;
    });
}

}  // namespace qb::assets
