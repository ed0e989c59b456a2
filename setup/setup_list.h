#pragma once
// The list file of a service pack (Setup.LST, a GBK profile file beside the
// program): its components, the files of each, and where each file goes.
// The installer shares no code with the accounting program: what it needs
// of the program's settings store (registry.ini in the config folder) it
// reads here itself.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace setup {

// A profile file read once: section and key names compared without regard
// to case, values trimmed of blanks at both ends.
class ProfileText {
public:
    enum class Encoding { Gbk, Utf8OrGbk };
    // A missing or unreadable file reads as an empty one.
    static ProfileText load(const QString& path, Encoding encoding);
    // Nothing when the section or key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;  // lower-case names
};

// Where the pack lies and where the program keeps its settings store.
struct SetupPlaces {
    QString packFolder;    // the folder of setup: Setup.LST and the files
    QString configFolder;  // the program's config folder, ending with "/"
};

// The program's config folder as the program itself finds it:
// $QUILLBOOK_CONFIG, else the user's config location followed by
// "quillbook"; ending with "/".  Nothing is created.
QString ProgramConfigFolder();

// Field n (from 1) of a comma-separated value; the last field runs to the
// end; a field beyond the last one is empty.  Blanks are kept.
QString ListField(const QString& value, int n);
// True for a null value or one that is blank after trimming.
bool IsBlankValue(const QString& value);
// The leading number of a text rounded to a whole number (half to even), 0
// when the text does not begin with a number.
long LeadingWholeNumber(const QString& text);

// How a file is installed.
enum FileAction : long { kActionCopy = 0, kActionRegister = 1, kActionRun = 2 };

class SetupList;

class clsFile {
public:
    QString Name;        // its name in the pack folder
    QString Component;   // the component it belongs to
    QString TargetName;  // its name (sub-folders allowed) under the target folder
    // The resolved target folder; empty: the folder chosen in the window,
    // followed by ChosenSuffix.
    QString TargetPath;
    QString ChosenSuffix;
    long FileActionType = kActionCopy;

    const QString& TargetPathFlag() const { return m_flag; }
    // Splits the field at its first "+" into flag and suffix and resolves
    // the target folder (the fixed folders now, the chosen one at
    // installation).
    void ResolveTargetPath(const QString& field, const SetupList& list);
    // The base folder of the flag has no counterpart on this system (the
    // old system folders): such a file cannot be installed.
    bool HasNoTargetFolder() const { return m_noTargetFolder; }
    // The suffix as written in the list (checked before installing).
    const QString& Suffix() const { return m_suffix; }

private:
    QString m_flag;
    QString m_suffix;
    bool m_noTargetFolder = false;
};

class clsComponent {
public:
    QString Name;
    QString Desc;
    std::vector<clsFile> Files;
    // Fills Files from the File section: every row that names this
    // component, in row order up to the first blank row.
    void LoadData(const SetupList& list);
};

// The list file of one pack, read once.
class SetupList {
public:
    explicit SetupList(SetupPlaces places);

    const SetupPlaces& places() const { return m_places; }
    // Whether Setup.LST lies in the pack folder (a missing list reads as
    // an empty one).
    bool listFound() const { return m_listFound; }
    QString listPath() const;
    // One value of Setup.LST, trimmed and cut to 254 bytes; the default when
    // the key is missing.
    QString ReadListValue(const QString& section, const QString& key, const QString& defaultValue) const;
    long MaxComponentCount() const;
    long MaxFileCount() const;
    // The components in list order; a name listed twice is read once.
    std::vector<clsComponent> LoadComponents() const;
    // A folder from the settings store: the value "path" of
    // "SOFTWARE\Corvane\" + subkey, or with a blank subkey of the key of the
    // edition code Main_Version; empty when there is none.
    QString GetProductPath(const QString& subkey) const;

private:
    SetupPlaces m_places;
    bool m_listFound = false;
    ProfileText m_list;
    ProfileText m_registry;
};

}  // namespace setup
