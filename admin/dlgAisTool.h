#pragma once
// The common layout of the compact and repair dialogs: a file, a start
// button that must be re-armed by choosing a file after each run, and close.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::admin {

class dlgAisTool : public QDialog {
    Q_OBJECT
public:
    QLineEdit* txtPath() const { return m_path; }
    QPushButton* btnOpenFile() const { return m_openFile; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cmdClose() const { return m_close; }

protected:
    dlgAisTool(const QString& caption, const QString& tooltip, const char* startName, const QString& startText,
               QWidget* parent);
    // The tool's work on the chosen file.
    virtual bool run(const QString& path) = 0;
    QLayout* extraRow() const { return m_extra; }

private:
    void onOpenFile();
    void onStart();

    QString m_caption;
    QLineEdit* m_path = nullptr;
    QPushButton* m_openFile = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
    QLayout* m_extra = nullptr;
};

}  // namespace qb::admin
