/*
 * Runs the dialog that binds document types to registered form layouts and keeps the list of those
 * registrations. The first page edits rows of GLNoteType, the second lists GLNoteFile, and the
 * third registers a new file. Edits on the first page go to the database as they are made, through
 * the widgets' change signals and writeType. `m_busy` keeps those signals quiet while the code
 * itself fills the widgets. markChanged and apply only switch the state of the buttons.
 */
#include "voucher/print/dlgNotePrintSetup.h"

#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/path_helpers.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "platform/current_error.h"
#include "platform/note_print/note_printer.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/print/note_setup.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Receipt and payment vouchers list the voucher type's registrations.
std::int32_t LayoutTypeOf(std::int32_t typeId) {
    return typeId == 24 || typeId == 25 ? 2 : typeId;
}

// When no item carries the value, the current row stays as it was.
void SelectByData(QListWidget* list, std::int64_t data) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toLongLong() == data) {
            list->setCurrentRow(i);
            return;
        }
    }
}

}  // namespace

QString dlgNotePrintSetup::StandardLayoutFolder() {
    return QDir(DataFolder()).filePath(QStringLiteral("NoteLayouts"));
}

// Builds the widgets, then connects them, then loads the data. Starting values such as the "0"
// offsets are set before the connections and so write nothing.
dlgNotePrintSetup::dlgNotePrintSetup(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setWindowTitle(U("套打设置"));
    auto* root = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    root->addWidget(m_tabs);

    // Page 1: document types.
    auto* typesPage = new QWidget;
    auto* typesLayout = new QHBoxLayout(typesPage);
    auto* typesColumn = new QVBoxLayout;
    typesColumn->addWidget(new QLabel(U("单据类型：")));
    m_types = new QListWidget;
    typesColumn->addWidget(m_types);
    typesLayout->addLayout(typesColumn, 1);
    auto* bindColumn = new QVBoxLayout;
    bindColumn->addWidget(new QLabel(U("对应套打设置：")));
    m_typeFiles = new QListWidget;
    bindColumn->addWidget(m_typeFiles);
    m_use = new QCheckBox(U("使用套打"));
    m_printTable = new QCheckBox(U("打印表格"));
    bindColumn->addWidget(m_use);
    bindColumn->addWidget(m_printTable);
    auto* offsets = new QFormLayout;
    m_left = new QLineEdit(QStringLiteral("0"));
    m_top = new QLineEdit(QStringLiteral("0"));
    for (QLineEdit* e : {m_left, m_top}) {
        // Limits what can be typed to -9999 to 9999 with one decimal; text set by the code itself
        // is not checked.
        auto* v = new QDoubleValidator(-9999, 9999, 1, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
    }
    offsets->addRow(U("左右偏移量(0.1毫米)："), m_left);
    offsets->addRow(U("上下偏移量(0.1毫米)："), m_top);
    bindColumn->addLayout(offsets);
    typesLayout->addLayout(bindColumn, 1);
    m_tabs->addTab(typesPage, U("单据类型"));

    // Page 2: registrations.
    auto* filesPage = new QWidget;
    auto* filesLayout = new QVBoxLayout(filesPage);
    filesLayout->addWidget(new QLabel(U("套打设置：")));
    m_files = new QListWidget;
    filesLayout->addWidget(m_files);
    m_path = new QLabel;
    m_path->setObjectName(QStringLiteral("txtNote"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    filesLayout->addWidget(m_path);
    auto* fileButtons = new QHBoxLayout;
    m_delete = new QPushButton(U("删除"));
    m_printer = new QPushButton(U("打印机设置"));
    fileButtons->addStretch();
    fileButtons->addWidget(m_delete);
    fileButtons->addWidget(m_printer);
    filesLayout->addLayout(fileButtons);
    m_tabs->addTab(filesPage, U("套打设置"));

    // Page 3: registering a file.
    auto* importPage = new QWidget;
    auto* importLayout = new QFormLayout(importPage);
    auto* pathRow = new QHBoxLayout;
    m_fileName = new QLineEdit;
    m_browse = new QPushButton(QStringLiteral("..."));
    m_browse->setFixedWidth(32);
    pathRow->addWidget(m_fileName);
    pathRow->addWidget(m_browse);
    importLayout->addRow(U("引入文件路径："), pathRow);
    m_import = new QLineEdit;
    m_save = new QLineEdit;
    importLayout->addRow(U("设置名称："), m_import);
    importLayout->addRow(U("新名称："), m_save);
    m_register = new QPushButton(U("登记"));
    importLayout->addRow(QString(), m_register);
    m_tabs->addTab(importPage, U("登记套打文件"));

    auto* buttons = new QHBoxLayout;
    m_autoSet = new QPushButton(U("自动设置"));
    m_apply = new QPushButton(U("应用(&A)"));
    m_cancel = new QPushButton(U("取消"));
    m_ok = new QPushButton(U("关闭"));
    buttons->addWidget(m_autoSet);
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    root->addLayout(buttons);
    // In a dialog, Qt lets Enter press an auto-default button, so this is turned off and only the
    // close button answers it. The loop finds buttons that are already children of the dialog, so
    // it must follow the calls that attach the pages and layouts.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    m_ok->setDefault(true);
    m_apply->setEnabled(false);
    m_cancel->setEnabled(false);

    // Callers talk to the dialog through this hidden field.
    auto* cmd = new QLineEdit(this);
    cmd->setObjectName(QStringLiteral("CMD"));
    cmd->hide();
    // Only a change of the text sends a command. The sender sets the field, and onCommand reads it
    // together with the dialog's tag.
    connect(cmd, &QLineEdit::textChanged, this, &dlgNotePrintSetup::onCommand);

    connect(m_types, &QListWidget::currentRowChanged, this, [this] { showType(); });
    // Losing the selection, row -1, stores 0, which means no layout is bound.
    connect(m_typeFiles, &QListWidget::currentRowChanged, this, [this](int row) {
        writeType("FNotePrintID", row >= 0 ? m_typeFiles->item(row)->data(Qt::UserRole) : QVariant(0));
    });
    connect(m_use, &QCheckBox::toggled, this, [this](bool on) { writeType("FInUse", on); });
    connect(m_printTable, &QCheckBox::toggled, this, [this](bool on) { writeType("fPrintTable", on); });
    // Each keystroke is stored: typing -12 writes 0 for the lone minus sign, then -1, then -12.
    connect(m_left, &QLineEdit::textChanged, this, [this](const QString& t) { writeType("FLeft", t.toDouble()); });
    connect(m_top, &QLineEdit::textChanged, this, [this](const QString& t) { writeType("FTop", t.toDouble()); });
    connect(m_files, &QListWidget::currentRowChanged, this, [this] { showNoteFileName(); });
    connect(m_delete, &QPushButton::clicked, this, &dlgNotePrintSetup::deleteRegistration);
    connect(m_printer, &QPushButton::clicked, this, &dlgNotePrintSetup::editPrinter);
    connect(m_browse, &QPushButton::clicked, this, &dlgNotePrintSetup::browse);
    connect(m_fileName, &QLineEdit::textChanged, this, &dlgNotePrintSetup::fileNameChanged);
    // The layout name decides whether the file can be registered, so clearing that field also
    // disables the button.
    connect(m_import, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_register->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_register, &QPushButton::clicked, this, &dlgNotePrintSetup::registerFile);
    connect(m_autoSet, &QPushButton::clicked, this, &dlgNotePrintSetup::autoSet);
    connect(m_apply, &QPushButton::clicked, this, &dlgNotePrintSetup::apply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An enabled apply button means there are changes not yet confirmed, and closing confirms them
    // first.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_apply->isEnabled())
            apply();
        accept();
    });
    // Connected after the tabs are added, because adding the first tab already changes the current
    // index and would call showPage too early.
    connect(m_tabs, &QTabWidget::currentChanged, this, &dlgNotePrintSetup::showPage);

    m_register->setEnabled(false);
    common::PrepareForm(this, 818);
    resize(620, 420);
    // Comes last, since it relies on the connections above to show the first type.
    loadTypes();
}

// Fills the type list from scratch and returns to the first page; autoSet calls it again after
// changing the tables.
void dlgNotePrintSetup::loadTypes() {
    m_busy = true;
    m_types->clear();
    // The row with code '*' is kept out of the list.
    auto q = m_db.prepare(QStringLiteral("SELECT FID, coalesce(FNoteType, '') FROM GLNoteType WHERE FCode <> '*' "
                                         "ORDER BY FID"));
    if (q) {
        (void)q->forEach([&] {
            auto* item = new QListWidgetItem(q->getText(1));
            item->setData(Qt::UserRole, qlonglong(q->getInt(0)));
            m_types->addItem(item);
        });
    }
    // A failed read just leaves the list empty or short, and its error is dropped so that it does
    // not surface later.
    ClearCurrentError();
    m_busy = false;
    // The row is chosen after `m_busy` is off, or showType would return at once and the page would
    // stay blank.
    if (m_types->count() > 0)
        m_types->setCurrentRow(0);
    showType();
    m_tabs->setCurrentIndex(0);
}

std::int32_t dlgNotePrintSetup::selectedType() const {
    const QListWidgetItem* item = m_types->currentItem();
    return item ? std::int32_t(item->data(Qt::UserRole).toLongLong()) : 0;
}

// Shows the settings of the selected type and the layouts it may use. It must not write anything
// back, though it changes the same widgets the user edits.
void dlgNotePrintSetup::showType() {
    if (m_busy || !m_types->currentItem())
        return;
    // Without this guard, clearing the layout list below would send row -1 and writeType would
    // store 0 as the type's binding.
    m_busy = true;
    const std::int32_t type = selectedType();
    // Kept aside because the layout list is filled only later; 0 selects nothing.
    std::int64_t bound = 0;
    auto q = m_db.prepare(QStringLiteral("SELECT FInUse, fPrintTable, FLeft, FTop, FNotePrintID FROM GLNoteType WHERE FID = ?"));
    if (q) {
        q->bind(1, Value(type));
        auto more = q->next();
        if (more && *more) {
            m_use->setChecked(q->getInt(0) != 0);
            m_printTable->setChecked(q->getInt(1) != 0);
            m_left->setText(QString::number(q->getDouble(2)));
            m_top->setText(QString::number(q->getDouble(3)));
            bound = q->getInt(4);
        }
    }
    m_typeFiles->clear();
    auto files = m_db.prepare(QStringLiteral("SELECT FID, coalesce(FName, '') FROM GLNoteFile WHERE FNoteType = ? ORDER BY FID"));
    if (files) {
        // Types 24 and 25 look up the registrations of type 2, while their own settings above are
        // still read under their own id.
        files->bind(1, Value(LayoutTypeOf(type)));
        (void)files->forEach([&] {
            auto* item = new QListWidgetItem(files->getText(1));
            item->setData(Qt::UserRole, qlonglong(files->getInt(0)));
            m_typeFiles->addItem(item);
        });
    }
    ClearCurrentError();
    // Done with `m_busy` still on, so showing the binding does not write it again. A binding that
    // is not in the list leaves no row selected.
    SelectByData(m_typeFiles, bound);
    m_busy = false;
}

// Stores one column of the selected type. The column name is pasted into the SQL text, so callers
// must pass a fixed name as the connections do; the value and the id are bound.
void dlgNotePrintSetup::writeType(const char* column, const QVariant& value) {
    if (m_busy || !m_types->currentItem())
        return;
    // Keeps the kind of the value: a check box gives a bool, an offset a double, and the rest,
    // such as a layout id, goes in as a whole number.
    Value v = value.typeId() == QMetaType::Bool ? Value(value.toBool())
              : value.typeId() == QMetaType::Double ? Value(value.toDouble())
                                                    : Value(value.toLongLong());
    auto r = m_db.exec(QStringLiteral("UPDATE GLNoteType SET %1 = ? WHERE FID = ?").arg(QLatin1String(column)),
                       {v, Value(selectedType())});
    // An update that fails or touches no row does not mark the dialog as changed.
    if (!r || *r == 0) {
        ClearCurrentError();
        return;
    }
    markChanged();
}

void dlgNotePrintSetup::refreshNoteFileList(std::int32_t select) {
    // Signals are held back while the list is rebuilt, so the path is looked up once at the end
    // and not for each row change on the way.
    m_files->blockSignals(true);
    m_files->clear();
    auto q = m_db.prepare(QStringLiteral("SELECT FID, coalesce(FName, '') FROM GLNoteFile ORDER BY FID"));
    if (q) {
        (void)q->forEach([&] {
            auto* item = new QListWidgetItem(q->getText(1));
            item->setData(Qt::UserRole, qlonglong(q->getInt(0)));
            m_files->addItem(item);
        });
    }
    ClearCurrentError();
    // The first row is the fallback: the next call moves on only if `select` is in the list, so 0
    // keeps row 0.
    if (m_files->count() > 0)
        m_files->setCurrentRow(0);
    SelectByData(m_files, select);
    m_files->blockSignals(false);
    showNoteFileName();
}

void dlgNotePrintSetup::showNoteFileName() {
    const QListWidgetItem* item = m_files->currentItem();
    // Both buttons act on the current registration and are off when there is none.
    m_delete->setEnabled(item != nullptr);
    m_printer->setEnabled(item != nullptr);
    if (!item) {
        m_path->clear();
        return;
    }
    auto v = m_db.scalar(QStringLiteral("SELECT coalesce(FFileName, '') FROM GLNoteFile WHERE FID = ?"),
                         {Value(item->data(Qt::UserRole).toLongLong())});
    ClearCurrentError();
    QString path = v ? v->toText() : QString();
    // The file is tested before the notice is added to the text, and without outer spaces; the
    // label shows the stored path.
    const bool exists = common::FileExists(path.trimmed());
    if (!exists)
        path += U("不存在 !");
    m_path->setText(common::WrapText(path, 50));
    m_path->setStyleSheet(exists ? QStringLiteral("color: black") : QStringLiteral("color: red"));
}

void dlgNotePrintSetup::deleteRegistration() {
    const int row = m_files->currentRow();
    if (row < 0)
        return;
    const auto id = std::int32_t(m_files->item(row)->data(Qt::UserRole).toLongLong());
    // On failure the list stays as it is and nothing is marked as changed.
    if (!DeleteNoteFile(m_db, id)) {
        ClearCurrentError();
        return;
    }
    markChanged();
    // The following registration, else the one before, else none.
    std::int32_t next = 0;
    // The list on screen still holds the deleted row, so its neighbours can be read from it. Of A,
    // B and C, deleting B selects C, and deleting C selects B.
    if (row + 1 < m_files->count())
        next = std::int32_t(m_files->item(row + 1)->data(Qt::UserRole).toLongLong());
    else if (row > 0)
        next = std::int32_t(m_files->item(row - 1)->data(Qt::UserRole).toLongLong());
    refreshNoteFileList(next);
    // The deleted registration was the only one listed, so the path and the buttons are cleared as
    // well.
    if (next == 0) {
        m_files->setCurrentRow(-1);
        showNoteFileName();
    }
}

void dlgNotePrintSetup::editPrinter() {
    const QListWidgetItem* item = m_files->currentItem();
    if (!item)
        return;
    const qlonglong id = item->data(Qt::UserRole).toLongLong();
    auto v = m_db.scalar(QStringLiteral("SELECT FPrintSetting FROM GLNoteFile WHERE FID = ?"), {Value(id)});
    // When nothing is found for the id, the list is out of date and is read again. A NULL setting
    // is a different case: it opens the editor with empty data.
    if (!v || v->isEmpty()) {
        ClearCurrentError();
        refreshNoteFileList(0);
        return;
    }
    QByteArray setting = v->isNull() ? QByteArray() : v->toBlob();
    // Only a result of 1 stores the edited setting; otherwise the registration keeps the old one.
    if (common::EditPrintSetting(setting) != 1)
        return;
    if (m_db.exec(QStringLiteral("UPDATE GLNoteFile SET FPrintSetting = ? WHERE FID = ?"), {Value(setting), Value(id)}))
        markChanged();
    else
        ClearCurrentError();
}

void dlgNotePrintSetup::browse() {
    QString file = m_fileName->text().trimmed();
    // An empty field starts the file dialog in the standard folder with the *.NDF pattern;
    // otherwise it starts from the path already entered.
    if (file.isEmpty())
        file = StandardLayoutFolder() + QStringLiteral("/*.NDF");
    if (common::AskOpenFileName(file, U("引入套打文件"), U("套打文件(*.NDF)|*.NDF"), QStringLiteral("NDF")))
        m_fileName->setText(file);
}

// Runs on each change of the path, so a half-typed one quietly clears the layout name. The message
// appears only when the file exists but cannot be loaded.
void dlgNotePrintSetup::fileNameChanged() {
    const QString path = m_fileName->text().trimmed();
    if (path.isEmpty() || !common::FileExists(path)) {
        m_import->clear();
        return;
    }
    // A separate printer object opens the layout only to read its name and lets go of it again.
    note::NotePrinter printer;
    if (printer.loadLayout(path)) {
        m_import->setText(printer.layoutName());
        printer.releaseLayout();
    } else {
        common::ShowInfo(U("加载套打文件") + path + U("出错，请检查该文件是否为套打文件！"));
    }
}

void dlgNotePrintSetup::registerFile() {
    const QString path = m_fileName->text().trimmed();
    const int width = NoteFileNameWidth(m_db);
    // The length is counted in bytes, as a Chinese character takes more than one, and is compared
    // with the width that NoteFileNameWidth gives for the field.
    if (ByteLen(path) > width) {
        common::ShowInfo(U("要登记的文件名过长，超过系统预设长度(") + QString::number(width) + U(")，请重新选择！"));
        return;
    }
    if (m_import->text().trimmed().isEmpty())
        return;
    m_save->setText(m_save->text().trimmed());
    // An empty new name means the registration takes the layout's own name.
    const QString name = m_save->text().isEmpty() ? m_import->text().trimmed() : m_save->text();
    common::BeginWait();
    const bool ok = RegisterNoteFile(m_db, m_import->text(), path, name);
    common::EndWait();
    // The fields keep their contents after a failure, so the user can correct them and try again.
    if (!ok)
        return;
    markChanged();
    common::ShowMessageBox(U("登记单据\"") + name + U("\"成功！"), common::MsgStyle::Information, U("信息提示"));
    // Clearing the path runs fileNameChanged, which clears the layout name, which in turn disables
    // the register button.
    m_fileName->clear();
    m_save->clear();
}

void dlgNotePrintSetup::autoSet() {
    const int answer = common::ShowMessageBox(
        U("自动设置选择<是>将覆盖所有套打设置,选择<否>只修改标准的套打设置，是否继续？"),
        common::MsgStyle::YesNoCancel | common::MsgStyle::Question, U("信息提示"));
    if (answer == common::MsgResult::Cancel)
        return;
    common::BeginWait();
    // Yes overwrites all settings, No changes only the standard ones; Cancel has already returned.
    const bool ok = AutoSetNote(m_db, StandardLayoutFolder(), answer == common::MsgResult::Yes);
    common::EndWait();
    if (!ok) {
        ClearCurrentError();
        common::ShowInfo(U("自动设置失败！"));
        return;
    }
    common::ShowNotice(U("自动设置成功！"));
    // The settings changed in the tables behind the widgets, so the first page is loaded anew.
    loadTypes();
    markChanged();
}

// Called after each stored change; the close button then reads as a confirmation.
void dlgNotePrintSetup::markChanged() {
    m_cancel->setEnabled(true);
    m_apply->setEnabled(true);
    m_ok->setText(U("确认"));
}

// Writes nothing: the edits were stored when they were made, and this only returns the buttons to
// their unchanged state.
void dlgNotePrintSetup::apply() {
    m_apply->setEnabled(false);
    m_cancel->setEnabled(false);
    m_ok->setText(U("关闭"));
}

// Takes the command in upper or lower case and ignores empty text, so a sender can clear the field
// and send the same command again.
void dlgNotePrintSetup::onCommand(const QString& text) {
    if (text.isEmpty() || text.toUpper() != QLatin1String("SETNOTETYPE"))
        return;
    bool ok = false;
    // The type id comes from the tag, which must be set before the command. A tag that is not a
    // number, or an id not in the list, leaves the selection alone.
    const qlonglong type = m_tag.toLongLong(&ok);
    if (ok)
        SelectByData(m_types, type);
}

// Each page is refreshed when it is opened, because the other pages may have added or removed
// registrations since.
void dlgNotePrintSetup::showPage(int index) {
    if (index == 0) {
        showType();
    } else if (index == 1) {
        // Opens the list on the layout bound to the current type; with no binding the first
        // registration is selected.
        std::int32_t bound = 0;
        if (const QListWidgetItem* item = m_typeFiles->currentItem())
            bound = std::int32_t(item->data(Qt::UserRole).toLongLong());
        refreshNoteFileList(bound);
    } else {
        // The file may have appeared or gone since the path was entered, so it is checked again.
        fileNameChanged();
    }
}

void ShowNotePrintSetupForType(Db& db, std::int32_t typeId, QWidget* parent) {
    dlgNotePrintSetup dialog(db, parent);
    // The tag goes first because the command reads it, and both come before exec so that the
    // dialog opens on the requested type.
    dialog.setTag(QString::number(typeId));
    common::SendNoteSetupCommand(&dialog, QStringLiteral("SetNoteType"));
    common::NotePrintSetupDialog = &dialog;
    dialog.exec();
}

void OpenNotePrintSetup(QWidget* parent) {
    Db* db = db::CurrentDb();
    // Without an open database there is nothing to set up, and the call ends silently.
    if (!db)
        return;
    dlgNotePrintSetup dialog(*db, parent);
    dialog.exec();
}

}  // namespace qb::voucher
