#pragma once
// The width unit of the contact windows' grids.  Their default widths are
// given in units of 12 times the point size of the grid's font (in twips),
// measured for a font whose digits are narrower than those of most fonts
// here; a unit is therefore never less than 1.45 digit widths of the font
// the grid really uses, so a date or an amount fits the width meant for it.

namespace qb {
class LedgerGrid;
}

namespace qb::contacts {

int GridWidthUnit(const LedgerGrid& grid);

}  // namespace qb::contacts
