/*
 * Lists the register of account sets in a grid, with the description of the current row below it,
 * and writes renames, deletions and new file paths to the register at once. The constructor only
 * builds widgets; the first show event runs activate(), which opens the register and fills the
 * grid. m_rows runs parallel to the grid rows and holds the number and year that identify each
 * entry. m_filling marks cell changes made by the code itself, so they are not taken for edits by
 * the user.
 */
#include "admin/dlgAisManager.h"

#include "admin/account_register.h"
#include "admin/manager_db.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::admin {

dlgAisManager::dlgAisManager(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAisManager"));
    setWindowTitle(QStringLiteral("账套管理"));
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("grdAis"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("账套名称"), QStringLiteral("使用年度"), QStringLiteral("账套文件存放路径"),
                                       QStringLiteral("建账人"), QStringLiteral("建账日期")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_desc = new QPlainTextEdit(this);
    m_desc->setObjectName(QStringLiteral("txtDesc"));
    m_location = new QLabel(this);
    m_location->setObjectName(QStringLiteral("lblDbLocation"));
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_delete = button("CmdDelete", QStringLiteral("删除"));
    m_browse = button("cmdBrowse", QStringLiteral("浏览"));
    m_close = button("CmdClose", QStringLiteral("关闭"));
    m_open = button("CmdOpen", QStringLiteral("打开"));
    m_cancel = button("cmdCancel", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_location, 1);
    for (QPushButton* b : {m_open, m_delete, m_browse, m_close, m_cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(new QLabel(QStringLiteral("账套注释信息："), this));
    layout->addWidget(m_desc);
    layout->addLayout(buttons);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { showDescription(); });
    connect(m_grid, &QTableWidget::cellChanged, this, &dlgAisManager::onCellChanged);
    connect(m_delete, &QPushButton::clicked, this, &dlgAisManager::onDelete);
    connect(m_browse, &QPushButton::clicked, this, &dlgAisManager::onBrowse);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_grid->installEventFilter(this);
    common::PrepareForm(this, 512);
}

// Sees the grid's keys before the grid does. Returning true consumes the key, and a disabled
// button blocks its key as it blocks a click.
bool dlgAisManager::eventFilter(QObject* watched, QEvent* event) {
    // While a name is edited its editor has the keys; a key it leaves
    // (F7) reaches the grid and is not a command then.
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_grid->indexWidget(m_grid->currentIndex())) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete on the numeric keypad comes with the keypad modifier; combinations with Ctrl,
        // Shift or Alt go on to the grid.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Delete && m_delete->isEnabled()) {
                onDelete();
                return true;
            }
            if (key->key() == Qt::Key_F7 && m_browse->isEnabled()) {
                onBrowse();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

dlgAisManager::~dlgAisManager() = default;

void dlgAisManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

// Takes effect on the first show only, since showEvent() comes again on later shows. If the
// register does not open, m_register stays unset and fillGrid() shows no rows.
void dlgAisManager::activate() {
    if (m_activated)
        return;
    m_activated = true;
    auto opened = Db::open(AisMngrDbLocation);
    if (opened)
        m_register = std::move(*opened);
    // Set before fillGrid(), which appends the empty mark to this text; onDelete() sets it anew
    // for the same reason, so the marks cannot pile up.
    m_location->setText(QStringLiteral("账套管理数据库：") + AisMngrDbLocation);
    fillGrid();
    showDescription();
    if (OpenMode == 1) {
        m_desc->setEnabled(true);
        m_open->hide();
        m_cancel->hide();
    }
}

void dlgAisManager::fillGrid() {
    // Filling cells emits cellChanged; without the flag onCellChanged() would write a name back to
    // the register for each row.
    m_filling = true;
    m_rows.clear();
    std::vector<RegisterEntry> entries;
    if (m_register) {
        if (auto read = ReadRegister(*m_register))
            entries = *read;
    }
    if (entries.empty())
        m_location->setText(m_location->text() + QStringLiteral("：为空！"));
    m_grid->setRowCount(int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        const RegisterEntry& e = entries[std::size_t(i)];
        // Same index as the grid row. It must be in place before the current cell is set below,
        // because that signal makes showDescription() read m_rows.
        m_rows.push_back({e.aisNo, e.year, e.description});
        const QStringList cells = {e.name, QString::number(e.year), e.fullPath, e.creator,
                                   e.created.toString(QStringLiteral("yyyy/MM/dd"))};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // In mode 1 only the name can be edited, matching onCellChanged(), which stores column
            // 0 alone; the other cells are tinted.
            if (c > 0 && OpenMode == 1) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setBackground(QColor(0xFF, 0xFF, 0xE3));
            }
            m_grid->setItem(i, c, item);
        }
    }
    // A current row that survives a refill is kept; the first row is taken only when there is
    // none.
    if (!entries.empty() && m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, 0);
    m_filling = false;
}

void dlgAisManager::showDescription() {
    const bool any = m_grid->rowCount() > 0;
    m_delete->setEnabled(any);
    m_browse->setEnabled(any);
    m_open->setEnabled(any);
    const int row = m_grid->currentRow();
    // The row can lie outside m_rows: fillGrid() clears it before resizing the grid, and a
    // current-cell change caused by the resize lands here. The callers of fillGrid() therefore
    // call showDescription() once more afterwards.
    if (!any || row < 0 || row >= int(m_rows.size())) {
        m_desc->clear();
        return;
    }
    QString text = m_rows[std::size_t(row)].description;
    text.replace(QChar(13), QChar(10));
    m_desc->setPlainText(text);
}

// An accepted edit goes straight to the register, without a save step. The entry is addressed by
// number and year together.
void dlgAisManager::onCellChanged(int row, int column) {
    if (m_filling || column != 0 || !m_register || row < 0 || row >= int(m_rows.size()))
        return;
    const Row& r = m_rows[std::size_t(row)];
    (void)RenameRegisterEntry(*m_register, r.aisNo, r.year, m_grid->item(row, 0)->text());
}

void dlgAisManager::onDelete() {
    const int row = m_grid->currentRow();
    if (!m_register || row < 0 || row >= int(m_rows.size()))
        return;
    if (!common::AskYesNo(QStringLiteral("从账套管理数据库中删除账套信息吗？"), 0))
        return;
    // A copy, because fillGrid() below clears m_rows and a reference into it would dangle.
    const Row r = m_rows[std::size_t(row)];
    (void)DeleteRegisterEntry(*m_register, r.aisNo, r.year);
    m_location->setText(QStringLiteral("账套管理数据库：") + AisMngrDbLocation);
    fillGrid();
    showDescription();
}

void dlgAisManager::onBrowse() {
    const int row = m_grid->currentRow();
    if (!m_register || row < 0 || row >= int(m_rows.size()))
        return;
    common::FileDialogRequest request;
    request.title = QStringLiteral("账套文件");
    request.filter = QStringLiteral("账套文件(*.Ais)|*.Ais");
    request.defaultExt = QStringLiteral("Ais");
    request.fileMustExist = true;
    const QString current = m_grid->item(row, 2)->text();
    // An entry without a path opens the file dialog with the pattern in place of a file name.
    request.fileName = common::IsBlank(current) ? QStringLiteral("*.Ais") : current;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status == common::FileDialogAnswer::Status::Failed) {
        common::ReportFileError(QString());
        return;
    }
    if (answer.status != common::FileDialogAnswer::Status::Chosen)
        return;
    const Row& r = m_rows[std::size_t(row)];
    // The cell changes only after the register accepted the new path, so the grid keeps showing
    // what is stored.
    if (RepointRegisterEntry(*m_register, r.aisNo, r.year, answer.fileName)) {
        m_filling = true;
        m_grid->item(row, 2)->setText(answer.fileName);
        m_filling = false;
    }
}

void ShowAccountSetManager() {
    QString path;
    if (!GetManagerDbLocation(path)) {
        common::ShowInfo(QStringLiteral("账套管理数据库并不存在，请重新设置。"));
        return;
    }
    // Both fields must be set before exec(): the show event it causes runs activate(), which reads
    // them.
    dlgAisManager dialog;
    dialog.OpenMode = 1;
    dialog.AisMngrDbLocation = path;
    dialog.exec();
}

}  // namespace qb::admin
