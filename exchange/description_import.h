#pragma once
// The import of standard descriptions from another account set of this
// program: its groups arrive under their names (a group of the same name is
// reused), its descriptions are added to them.  One transaction: the whole
// library arrives or nothing.

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::exchange {

// Asks for the source account set ("引入摘要的源账套", never the open set)
// and imports its library into the open set: another set of this program
// keeps its groups, the library of a DOS-generation or first-generation
// set arrives as a new group whose name comes back in groupName.  False
// when cancelled, when the file is no set this program reads, or when
// nothing arrived.
bool StartDescriptionImport(QString& groupName);

// The navigator's 摘要(&E): the same roads by its own table of versions
// (48 and 64 the DOS road, 256 the first-generation road).
bool ImportDescriptionsFromMenu();

// The import itself, its messages and log entries (K005) included.
bool ImportDescriptionsFromSet(Db& target, const QString& sourcePath);

// The library of a DOS-generation set (GLEXP.DBF in its folder) as one new
// group "DOS_0001", "DOS_0002", ...; its name comes back in groupName.  A
// record the table cannot give refuses the whole library.
bool ImportDescriptionsFromDos(Db& target, const QString& folder, QString& groupName);

// The library of a first-generation set (its table GLEXP, in key order) as
// one new group "Win10_0001", "Win10_0002", ...; its name comes back in
// groupName.
bool ImportDescriptionsFromWinV1(Db& target, const QString& sourcePath, QString& groupName);

// Chooses the source file ("" when cancelled); tests replace it.
using SourceSetChooser = std::function<QString(const QString& title)>;
void SetSourceSetChooser(SourceSetChooser chooser);
// Runs the installed chooser.
QString ChooseSourceSet(const QString& title);

// Installs the imports: descriptions into the description list, reports
// into the report manager.
void RegisterExchangeModule();

}  // namespace qb::exchange
