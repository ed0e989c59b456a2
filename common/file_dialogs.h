#pragma once
// File dialogs: every open and save dialog of the program goes through one
// service, so tests answer them from a script.  The default service shows
// Qt's file dialog.  Filters are written as the program has always written
// them: "description|pattern" pairs joined by "|" ("引出凭证(*.txt)|*.txt").

#include <QString>
#include <cstdint>

namespace qb::common {

struct FileDialogRequest {
    QString title;
    QString filter;      // "description|pattern|description|pattern..."
    QString defaultExt;  // without the dot
    QString fileName;    // the name the dialog opens on
    bool save = false;
    bool fileMustExist = false;
    // A save dialog asks before an existing file is replaced; a caller that
    // refuses existing names with its own message turns the question off.
    bool confirmOverwrite = true;
};

struct FileDialogAnswer {
    enum class Status { Chosen, Cancelled, Failed };
    Status status = Status::Cancelled;
    QString fileName;     // the chosen full path
    int errorCode = 0;    // Failed: the file error number
    QString errorText;
    // The filter chosen in the dialog, 1 for the first "description|pattern"
    // pair; 0 when the service does not say.
    int filterIndex = 0;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogAnswer ask(const FileDialogRequest& request) = 0;
};

// A file name (no folder) that every workstation of a shared folder can
// use: no control characters and none of \ / : * ? " < > |, which the
// file systems behind shared folders refuse.  The Qt dialog refuses other
// names with kBadFileNameText and stays open.
bool IsAcceptableFileName(const QString& name);
inline constexpr char kBadFileNameText[] = "文件名不能包含下列任何字符：\\ / : * ? \" < > |";

// The installed service; Qt's dialog until another is installed.  It opens
// in the folder of the name it is given, else in the folder last used, else
// in the data folder.  Returns the
// previous one; nullptr restores Qt's dialog.
FileDialogService& FileDialogs();
FileDialogService* InstallFileDialogService(FileDialogService* service);

// The extension of the first "*.ext" pattern of the filter-th pair (from 1)
// of a filter; "" when it names none ("*.*", out of range).
QString FilterExtension(const QString& filter, int index);

// "description|pattern|..." as a Qt name filter list ("description (pattern);;...").
// A description that already ends with its patterns ("账套文件 (*.AIS)") is
// taken as it is.
QString QtNameFilters(const QString& filter);

// Asks for a file of one extension with the title as its only filter:
// "<title>(*.<ext>)|*.<ext>"; a blank file name opens on "*.<ext>".  The
// chosen path; the given name when the user cancels or the dialog fails (a
// failure is reported through ReportFileError with an empty name).
QString AskFileName(const QString& title, const QString& fileName, QString& extension,
                    bool& mustExist, bool save);
// Asks for an existing file with the caller's filter.  True and the chosen
// path in fileName when confirmed; false when cancelled or failed (reported).
bool AskOpenFileName(QString& fileName, const QString& title, const QString& filter,
                     const QString& defaultExt);

}  // namespace qb::common
