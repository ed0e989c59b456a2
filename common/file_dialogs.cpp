/*
 * Answers the program's requests for a file name, through Qt's dialog or through a service
 * installed in its place. AskFileName and AskOpenFileName build a request, pass it to whatever
 * FileDialogs returns, and turn the answer into a path or a reported error. The Qt service
 * translates the "description|pattern" filter for Qt, picks the starting folder, and remembers the
 * folder of each chosen file for the next dialog. Typed names are checked before Qt acts on them.
 */
#include "common/file_dialogs.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "platform/current_error.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>

namespace qb::common {

namespace {

// Application, section and key together address one setting, written by ask and read by
// startFolder; both must use the same three.
const QString kSettingsApp = QStringLiteral("Quillbook");
const QString kSettingsSection = QStringLiteral("FileDialogs");
const QString kLastFolderKey = QStringLiteral("LastFolder");

// Qt's own dialog (not the desktop's), so its texts follow the program's
// language and every typed name passes our check before it is taken.
class CheckedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        // Qt reads a quote in the name box as the start of a list of names
        // ("a" "b"), so `ab"c.AIS` would quietly become `c.AIS`: the typed
        // text is checked whole, before Qt splits it.
        const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // "fileNameEdit" is the name box inside Qt's own dialog, so this check relies on ask
        // turning the native dialog off. If the box is not found, the text is empty and passes.
        const QString typed = box ? box->text() : QString();
        // Only the part after the last "/" is checked, so a typed path such as /data/a.txt is
        // judged by "a.txt".
        if (!IsAcceptableFileName(typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1))) {
            ShowInfo(QString::fromUtf8(kBadFileNameText));
            return;
        }
        QFileDialog::accept();
    }
};

// Where a dialog opens: the folder of the name it is given, else the folder
// last used, else the data folder; never the process's working folder.
QString startFolder(const QString& fileName) {
    // A pattern such as "*.AIS" names no folder, and a relative name would depend on the working
    // folder, so both fall through to the remembered folder.
    if (!fileName.isEmpty() && !fileName.contains(QLatin1Char('*'))) {
        const QFileInfo given(fileName);
        if (given.isAbsolute() && given.dir().exists())
            return given.absolutePath();
    }
    const QString last = GetSetting(kSettingsApp, kSettingsSection, kLastFolderKey);
    if (!last.isEmpty() && QDir(last).exists())
        return last;
    return DataFolder();
}

class QtFileDialogService : public FileDialogService {
public:
    FileDialogAnswer ask(const FileDialogRequest& r) override {
        CheckedFileDialog dialog(QApplication::activeWindow(), r.title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
        // fileMustExist counts only when opening; a save dialog has to accept new names.
        dialog.setFileMode(r.save ? QFileDialog::AnyFile
                                  : (r.fileMustExist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile));
        // QtNameFilters gives one entry per pair in the same order, so a position in this list
        // plus 1 is the pair number that FilterExtension and filterIndex use.
        const QStringList nameFilters = QtNameFilters(r.filter).split(QStringLiteral(";;"));
        dialog.setNameFilters(nameFilters);
        dialog.setDefaultSuffix(r.defaultExt);
        // A name typed without an extension takes the chosen type's: the
        // type chosen decides the extension, not the first one offered.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
            // A filter that is not found gives index 0 and one like "*.*" names no extension; both
            // return to the caller's default. The captured references stay valid because the
            // dialog runs and ends inside this call.
            const QString ext = FilterExtension(r.filter, int(nameFilters.indexOf(chosen)) + 1);
            dialog.setDefaultSuffix(ext.isEmpty() ? r.defaultExt : ext);
        });
        dialog.setDirectory(startFolder(r.fileName));
        // Only the bare name is preselected, as the folder has been set just above.
        if (!r.fileName.isEmpty() && !r.fileName.contains(QLatin1Char('*')))
            dialog.selectFile(QFileInfo(r.fileName).fileName());
        FileDialogAnswer answer;
        // The answer starts as Cancelled, so leaving here reports a cancel. This service never
        // answers Failed; that status can come only from an installed one.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
        answer.status = FileDialogAnswer::Status::Chosen;
        answer.fileName = dialog.selectedFiles().first();
        answer.filterIndex = int(nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
        SaveSetting(kSettingsApp, kSettingsSection, kLastFolderKey, QFileInfo(answer.fileName).absolutePath());
        return answer;
    }
};

// Returns a reference to the pointer, so InstallFileDialogService can assign through it. The
// service is not owned or deleted here: whoever installs it must keep it alive until it is
// replaced.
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

// A blank name passes, so true does not mean that there is a name.
bool IsAcceptableFileName(const QString& name) {
    if (name.trimmed().isEmpty())
        return true;  // no name yet: the dialog itself decides (folder, filter)
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"\\\"/:*?<>|").contains(c))
            return false;
    }
    return true;
}

QString FilterExtension(const QString& filter, int index) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Descriptions and patterns alternate, so the pattern of pair n sits at 2n - 1: in
    // "A|*.TXT|B|*.CVS" index 2 reads position 3 and gives "CVS".
    const int at = 2 * index - 1;
    if (index < 1 || at >= parts.size())
        return QString();
    for (const QString& pattern : parts.at(at).split(QRegularExpression(QStringLiteral("[; ]+")), Qt::SkipEmptyParts)) {
        const QString p = pattern.trimmed();
        // A second "*" rules a pattern out, so "*.*" is skipped and the next pattern of the pair
        // is tried.
        if (p.startsWith(QLatin1String("*.")) && p.size() > 2 && p.indexOf(QLatin1Char('*'), 1) < 0)
            return p.mid(2);
    }
    return QString();
}

QString QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // A last description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        const QString& description = parts[i];
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // The text in the last brackets is compared with the patterns after both have ";" turned
        // into blanks, ignoring case. "A|*.TXT;*.CVS" has no brackets and becomes "A (*.TXT
        // *.CVS)", while "A (*.TXT)|*.TXT" stays "A (*.TXT)" and does not show its pattern twice.
        const bool named = open >= 0 && description.trimmed().endsWith(QLatin1Char(')')) &&
                           description.mid(open + 1, description.trimmed().size() - open - 2)
                                   .replace(QLatin1Char(';'), QLatin1Char(' '))
                                   .simplified()
                                   .compare(patterns, Qt::CaseInsensitive) == 0;
        out << (named ? description.trimmed() : description + QStringLiteral(" (") + patterns + QStringLiteral(")"));
    }
    return out.join(QStringLiteral(";;"));
}

QString AskFileName(const QString& title, const QString& fileName, QString& extension,
                    bool& mustExist, bool save) {
    FileDialogRequest r;
    r.title = title;
    // The title "A" with extension "AIS" gives "A(*.AIS)|*.AIS", which QtNameFilters recognises as
    // already carrying its pattern.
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
    // Reached on a cancel and after a reported failure; extension and mustExist also come back
    // unchanged.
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
    // fileName is changed only here, so after a false result the caller still has the name it
    // passed in.
    if (answer.status == FileDialogAnswer::Status::Chosen) {
        fileName = answer.fileName;
        return true;
    }
    if (answer.status == FileDialogAnswer::Status::Failed) reportFailure(answer);
    return false;
}

}  // namespace qb::common
