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

// Asks for the source account set ("引入摘要的源账套") and imports its
// library into the open set; false when cancelled, when the file is no
// account set of this program, or when nothing arrived.
bool StartDescriptionImport(QString& groupName);

// The import itself, its messages and log entries (K005) included.
bool ImportDescriptionsFromSet(Db& target, const QString& sourcePath);

// Chooses the source file ("" when cancelled); tests replace it.
using SourceSetChooser = std::function<QString(const QString& title)>;
void SetSourceSetChooser(SourceSetChooser chooser);
// Runs the installed chooser.
QString ChooseSourceSet(const QString& title);

// Installs the imports: descriptions into the description list, reports
// into the report manager.
void RegisterExchangeModule();

}  // namespace qb::exchange
