#pragma once
// The viewer's names of the contact windows' operation-log function ids.

namespace qb::contacts {

void RegisterContactsLogNames();

}  // namespace qb::contacts
