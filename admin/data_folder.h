#pragma once
// The shared files of the data folder at every start of the program: the
// template account set, the manager database and, on the first start, the
// sample account set with the register of account sets.
//
// Programs starting together on one data folder (the users of one program
// folder) prepare them one at a time, under the folder's start lock
// ("start.lock", kept only by a running process): the first one makes
// what is missing, the others wait for it and then open what it made.  On
// a first start the manager database is built under a name of its own
// ("Manager.MDA.first-start") together with the sample set, and takes its
// name only when both are done, so a start cut off half-way is a first
// start again at the next start and never leaves a manager database
// without the sample.

#include <QString>

namespace qb::admin {

inline constexpr char kStartLockName[] = "start.lock";
inline constexpr char kFirstStartSuffix[] = ".first-start";

// Makes what the data folder lacks and opens the manager database
// (ManagerDb()).  False when the manager database cannot be opened; that
// is reported (its path) through the user-interface service.  A sample set
// that cannot be made is reported by its creation and does not stop the
// start.
bool OpenDataFolderAtStart();

}  // namespace qb::admin
