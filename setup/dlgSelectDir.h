#pragma once
// The installer's folder chooser: a read-only box with the folder and the
// folder tree; "确定" accepts an existing folder (tag "OK").

#include "platform/qt_fwd.h"

#include <QDialog>

namespace setup {

class dlgSelectDir : public QDialog {
    Q_OBJECT
public:
    explicit dlgSelectDir(QWidget* parent = nullptr);

    // Points the tree at a folder (the root when it does not exist) and
    // shows it in the box.
    void FreshPathInfo(const QString& path);
    QString folder() const;
    const QString& tag() const { return m_tag; }

private:
    void acceptFolder();

    QString m_tag;
    QLineEdit* txtPath;
    QTreeView* Dir1;
    QFileSystemModel* m_model;
};

}  // namespace setup
