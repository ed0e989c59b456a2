#pragma once
// The viewer's names of the books' operation-log function ids.

namespace qb::books {

void RegisterBooksLogNames();

}  // namespace qb::books
