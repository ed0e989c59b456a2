/*
 * Shows what an import run found and asks whether to go on with the rest. Ask() runs the form
 * modally and reduces the answer to a bool, while anyGood shapes the note, the visible buttons and
 * the one that Enter presses.
 */
#include "exchange/dlgImportProblems.h"

#include "common/form_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::exchange {

dlgImportProblems::dlgImportProblems(const QString& summary, const QStringList& problems, bool anyGood,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgImportProblems"));
    setWindowTitle(QStringLiteral("引入凭证"));
    auto* outer = new QVBoxLayout(this);
    m_summary = new QLabel(summary, this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    outer->addWidget(m_summary);
    outer->addWidget(new QLabel(QStringLiteral("引入凭证时发现下列问题："), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstProblems"));
    m_list->addItems(problems);
    m_list->setWordWrap(true);
    // The stretch of 1 gives the list the spare height when the window grows, while the texts and
    // buttons keep theirs.
    outer->addWidget(m_list, 1);
    auto* note = new QLabel(anyGood ? QStringLiteral("按“引入”引入其余凭证，按“取消”一张也不引入。")
                                    : QStringLiteral("没有可以引入的凭证。"),
                            this);
    note->setWordWrap(true);
    outer->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_import = new QPushButton(QStringLiteral("引入(&I)"), this);
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(m_import);
    row->addWidget(m_cancel);
    outer->addLayout(row);
    // With nothing left to import, the import button is hidden and the default passes to 取消, so
    // Enter cannot answer yes to an empty import.
    m_import->setVisible(anyGood);
    m_import->setDefault(anyGood);
    m_cancel->setDefault(!anyGood);
    connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

bool dlgImportProblems::Ask(const QString& summary, const QStringList& problems, bool anyGood) {
    dlgImportProblems dlg(summary, problems, anyGood, QApplication::activeWindow());
    // Every way of closing other than the import button ends as Rejected and so counts as no.
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace qb::exchange
