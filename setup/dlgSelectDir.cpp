/*
 * Lets the user pick a folder from a tree of directories and hands it back as text. The path box
 * is the single source of the result: moving through the tree writes to it, FreshPathInfo sets it
 * from code, and folder() and acceptFolder() read it. The tag stays empty unless an existing
 * folder was accepted, so a caller checks tag() after exec() before using folder().
 */
#include "setup/dlgSelectDir.h"

#include "setup/setup_messages.h"
#include "common/product.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace setup {

dlgSelectDir::dlgSelectDir(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSelectDir"));
    setWindowTitle(QStringLiteral("安装路径选择"));
    auto* caption = new QLabel(QStringLiteral(QB_PRODUCT_NAME "软件安装路径："), this);
    txtPath = new QLineEdit(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setReadOnly(true);
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_model);
    Dir1->setRootIndex(m_model->index(QDir::rootPath()));
    // Column 0 holds the name; the remaining columns of the file model are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column) Dir1->hideColumn(column);
    Dir1->header()->hide();
    auto* btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter would press the cancel button whenever it had the focus.
    btnCancel->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(txtPath);
    layout->addWidget(Dir1, 1);
    layout->addWidget(buttons);
    resize(420, 380);

    // The selection model exists only once setModel has run, and a later setModel would replace it
    // and drop this connection.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) txtPath->setText(QDir::toNativeSeparators(m_model->filePath(current)));
            });
    // The model reads folders in the background: the folder shown is scrolled
    // to once its parents have been read.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QModelIndex current = Dir1->currentIndex();
        if (!current.isValid()) return;
        const QString wanted = m_model->filePath(current);
        // The slash stops /data/ab from counting as lying under /data/a; the root already ends in
        // one and must not get a second.
        if (wanted == loaded || wanted.startsWith(loaded.endsWith(u'/') ? loaded : loaded + u'/')) {
            for (QModelIndex i = current.parent(); i.isValid(); i = i.parent()) Dir1->expand(i);
            Dir1->scrollTo(current, QAbstractItemView::PositionAtCenter);
        }
    });
    connect(btnOK, &QPushButton::clicked, this, &dlgSelectDir::acceptFolder);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FreshPathInfo(QDir::rootPath());
}

void dlgSelectDir::FreshPathInfo(const QString& path) {
    const QString folder = QFileInfo(path).isDir() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                                                   : QDir::rootPath();
    const QModelIndex index = m_model->index(folder);
    Dir1->setCurrentIndex(index);
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent()) Dir1->expand(i);
    Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    Dir1->setFocus();
    // Written directly because currentChanged does not fire when the index was already current. It
    // also replaces the text that signal may just have written.
    txtPath->setText(folder);
}

QString dlgSelectDir::folder() const { return txtPath->text(); }

void dlgSelectDir::acceptFolder() {
    // The folder may have gone since it was picked, so it is checked again here, and on failure
    // the dialog stays open with the tag unset.
    if (!FolderExists(txtPath->text())) {
        ShowSetupMessage(this, QStringLiteral("请输入有效的目录路径。"));
        txtPath->setFocus();
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

}  // namespace setup
