/*
 * Asks for a backup folder and two choices, starting from the stored settings and storing them
 * again on OK. The path box is what counts in the end: a click in the tree writes into it, and
 * onOk reads it and not the tree. The tree is positioned on the starting folder while its model is
 * still reading the disk, so the constructor keeps repeating that step until the folder is read or
 * the user clicks elsewhere. Callers open the dialog through RunBackupDialogModal.
 */
#include "admin/dlgBackup.h"

#include "admin/backup_restore.h"
#include "common/dialog_answerer.h"
#include "common/form_helpers.h"
#include "common/messages.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace qb::admin {

dlgBackup::dlgBackup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgBackup"));
    setWindowTitle(QStringLiteral("账套备份"));
    const BackupSettings settings = ReadBackupSettings();
    QString folder = settings.folder;
    // A stored folder may be gone, for instance on a removed drive; the root gives the tree and
    // the path box a place that can be shown.
    if (!QDir(folder).exists())
        folder = QDir::rootPath();

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    m_dirs = new QTreeView(this);
    m_dirs->setObjectName(QStringLiteral("Dir1"));
    m_dirs->setModel(m_model);
    // Column 0 holds the names; the other columns of the file model have no use in choosing a
    // folder.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_dirs->hideColumn(c);
    // The tree opens on the folder last used: its parents expanded and the
    // row in view.  The model reads folders in the background, so this is
    // done again as each folder on the way down has been read.
    const QString clean = QDir::cleanPath(folder);  // the model knows no trailing "/"
    // Sets the current row from code, which does not emit clicked, so the path box and the
    // following flag stay as they are.
    auto showStart = [this, clean] {
        const QModelIndex start = m_model->index(clean);
        m_dirs->setCurrentIndex(start);
        m_dirs->scrollTo(start);
    };
    showStart();
    // Until the folder itself is read or the user picks another one.
    auto following = std::make_shared<bool>(true);
    // Acts when the folder just read is the target or one of its parents. With the target
    // /data/sets/old, the reading of /data matches through the prefix "/data/", while /dat does
    // not, since "/dat/" is no prefix. The root already ends in a slash and gets no second one.
    // Once the target itself is read, following turns false and later readings move nothing. Both
    // handlers share the flag by shared_ptr, because it has to outlive the constructor.
    connect(m_model, &QFileSystemModel::directoryLoaded, m_dirs, [showStart, clean, following](const QString& loaded) {
        const QString dir = QDir::cleanPath(loaded);
        if (!*following ||
            !(clean == dir || clean.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'))))
            return;
        showStart();
        *following = clean != dir;
    });
    // Without this, a folder read late would pull the selection back to the starting folder after
    // the user had picked another.
    connect(m_dirs, &QTreeView::clicked, m_dirs, [following] { *following = false; });
    m_path = new QLineEdit(QDir::toNativeSeparators(folder), this);
    m_path->setObjectName(QStringLiteral("txtPath"));
    m_compact = new QCheckBox(QStringLiteral("整理账套碎片"), this);
    m_compact->setObjectName(QStringLiteral("chkCompactDB"));
    m_compact->setChecked(settings.compact);
    m_zip = new QRadioButton(QStringLiteral("压缩"), this);
    m_zip->setObjectName(QStringLiteral("OptZip0"));
    m_noZip = new QRadioButton(QStringLiteral("不压缩"), this);
    m_noZip->setObjectName(QStringLiteral("OptZip1"));
    (settings.compress ? m_zip : m_noZip)->setChecked(true);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("备份文件所在的驱动器和目录："), this));
    layout->addWidget(m_path);
    layout->addWidget(m_dirs);
    layout->addWidget(m_compact);
    auto* zip = new QHBoxLayout;
    zip->addWidget(m_zip);
    zip->addWidget(m_noZip);
    layout->addLayout(zip);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_dirs, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { m_path->setText(QDir::toNativeSeparators(m_model->filePath(index))); });
    connect(m_ok, &QPushButton::clicked, this, &dlgBackup::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, 818);
}

bool dlgBackup::compact() const {
    return m_compact->isChecked();
}

bool dlgBackup::compress() const {
    return m_zip->isChecked();
}

void dlgBackup::onOk() {
    const QString folder = m_path->text().trimmed();
    if (folder.isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入备份文件所在的驱动器和目录。"));
        m_path->setFocus();
        return;
    }
    // The values go by position: folder, compact, compress. The folder is stored with forward
    // slashes, the form Qt's paths use, though the box shows native ones.
    SaveBackupSettings({QDir::fromNativeSeparators(folder), compact(), compress()});
    accept();
}

BackupDialogAnswerer SetBackupDialogAnswerer(BackupDialogAnswerer answerer) {
    return common::DialogAnswerer<dlgBackup>::install(std::move(answerer));
}

// A direct exec() on the dialog would bypass an installed answerer.
int RunBackupDialogModal(dlgBackup& dialog) {
    return common::DialogAnswerer<dlgBackup>::run(dialog);
}

}  // namespace qb::admin
