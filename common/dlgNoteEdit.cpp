/*
 * Builds a read-only report window whose caption, progress and text are pushed in through setters.
 * The bar starts hidden; setTag with "BatCheck" or setProgressVisible brings it up. The range goes
 * in before the values, since setProgressRange also puts the bar back to 0.
 */
#include "common/dlgNoteEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::common {

dlgNoteEdit::dlgNoteEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgNoteEdit"));
    // Closing the dialog deletes it, so it has to be created with new, and a plain pointer kept by
    // the caller dangles once the user has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    lblContent = new QLabel(this);
    txtNote = new QPlainTextEdit(this);
    txtNote->setReadOnly(true);
    txtNote->setMinimumSize(420, 260);
    barProgress = new QProgressBar(this);
    barProgress->hide();
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    layout->addWidget(lblContent);
    layout->addWidget(txtNote, 1);
    layout->addWidget(barProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

void dlgNoteEdit::setTag(const QString& tag) {
    m_tag = tag;
    if (tag == QLatin1String("BatCheck")) {
        barProgress->show();
        btnCancel->setText(QStringLiteral("关闭"));
    }
}

void dlgNoteEdit::setReportCaption(const QString& caption) {
    setWindowTitle(caption);
    lblContent->setText(caption + QStringLiteral(":"));
}

void dlgNoteEdit::setProgressRange(int maximum) {
    // A negative maximum counts as 0, and Qt shows the range 0 to 0 as a busy indicator without a
    // percentage.
    barProgress->setRange(0, qMax(0, maximum));
    barProgress->setValue(0);
}

void dlgNoteEdit::setProgress(int value) { barProgress->setValue(value); }

void dlgNoteEdit::setProgressVisible(bool on) { barProgress->setVisible(on); }

void dlgNoteEdit::setReportText(const QString& text) { txtNote->setPlainText(text); }

QString dlgNoteEdit::reportText() const { return txtNote->toPlainText(); }

}  // namespace qb::common
