#include "common/file_dialogs.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "platform/current_error.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace qb::common {

namespace {

class QtFileDialogService : public FileDialogService {
public:
    FileDialogAnswer ask(const FileDialogRequest& r) override {
        QFileDialog dialog(QApplication::activeWindow(), r.title);
        dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.save ? QFileDialog::AnyFile
                                  : (r.fileMustExist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile));
        dialog.setNameFilters(QtNameFilters(r.filter).split(QStringLiteral(";;")));
        dialog.setDefaultSuffix(r.defaultExt);
        if (!r.fileName.contains(QLatin1Char('*'))) dialog.selectFile(r.fileName);
        FileDialogAnswer answer;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
        answer.status = FileDialogAnswer::Status::Chosen;
        answer.fileName = dialog.selectedFiles().first();
        return answer;
    }
};

FileDialogService*& installed() {
    static FileDialogService* s = nullptr;
    return s;
}

void reportFailure(const FileDialogAnswer& answer) {
    SetCurrentError(answer.errorCode, answer.errorText);
    ReportFileError(QString());
}

}  // namespace

FileDialogService& FileDialogs() {
    static QtFileDialogService qtService;
    return installed() ? *installed() : qtService;
}

FileDialogService* InstallFileDialogService(FileDialogService* service) {
    FileDialogService* previous = installed();
    installed() = service;
    return previous;
}

QString QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

QString AskFileName(const QString& title, const QString& fileName, QString& extension,
                    bool& mustExist, bool save) {
    FileDialogRequest r;
    r.title = title;
    r.filter = title + QStringLiteral("(*.") + extension + QStringLiteral(")|*.") + extension;
    r.defaultExt = extension;
    r.fileName = IsBlank(fileName) ? QStringLiteral("*.") + extension : fileName;
    r.save = save;
    r.fileMustExist = mustExist;
    const FileDialogAnswer answer = FileDialogs().ask(r);
    switch (answer.status) {
    case FileDialogAnswer::Status::Chosen: return answer.fileName;
    case FileDialogAnswer::Status::Failed: reportFailure(answer); break;
    case FileDialogAnswer::Status::Cancelled: break;
    }
    return fileName;
}

bool AskOpenFileName(QString& fileName, const QString& title, const QString& filter,
                     const QString& defaultExt) {
    FileDialogRequest r;
    r.title = title;
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.fileName = fileName;
    r.fileMustExist = true;
    const FileDialogAnswer answer = FileDialogs().ask(r);
    if (answer.status == FileDialogAnswer::Status::Chosen) {
        fileName = answer.fileName;
        return true;
    }
    if (answer.status == FileDialogAnswer::Status::Failed) reportFailure(answer);
    return false;
}

}  // namespace qb::common
