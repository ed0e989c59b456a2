#pragma once
// The one list of module registrations.  Whatever makes or opens account
// sets registers through it before the template is first ensured: the
// program's start-up, qbtool and the test fixtures.  A module missing here
// would leave its tables out of the template, and two templates made with
// different lists would rewrite TEMPLATE.MSA back and forth (their
// fingerprints differ).

namespace qb::modules {

// Registers every module's template tables and the services the voucher
// store reaches through hooks.  Calling it again changes nothing.
void RegisterModules();

}  // namespace qb::modules
