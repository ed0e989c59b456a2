#pragma once
// The account-set database module: the one-row parameter table GLPref, the
// typed options of GLOptions, the catalogue and scratch-key utilities, the
// INI settings of the program, and (later) the schema and its upgrade.
