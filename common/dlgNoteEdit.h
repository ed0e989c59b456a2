#pragma once
// The notebook dialog, in its report mode (tag "BatCheck"): a long run
// (the journal's batch check and uncheck) shows its progress and then its
// report here.  The dialog is modeless and stays open until the user closes
// it with "关闭" (or Esc); the report text has no length limit.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::common {

class dlgNoteEdit : public QDialog {
    Q_OBJECT
public:
    explicit dlgNoteEdit(QWidget* parent = nullptr);

    // "BatCheck" switches to the report mode (the only mode built).
    void setTag(const QString& tag);
    QString tag() const { return m_tag; }
    // The caption, also the content label (followed by ":").
    void setReportCaption(const QString& caption);
    void setProgressRange(int maximum);
    void setProgress(int value);
    void setProgressVisible(bool on);
    void setReportText(const QString& text);
    QString reportText() const;

    QLabel* lblContent = nullptr;
    QPlainTextEdit* txtNote = nullptr;
    QProgressBar* barProgress = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_tag;
};

}  // namespace qb::common
