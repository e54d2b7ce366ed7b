// The letter commands of Scream Tracker 3 (and, a superset of them, Impulse Tracker's) as the
// replayer's cells take them. A loader reads a command as its letter (1 = A .. 26 = Z) and its
// parameter byte and stores what letterCell gives; the table of what each letter becomes is in
// music/module.h beside Cell.
#pragma once

#include <cstdint>

namespace music {

// The effect and parameter of a cell for letter command `letter` (1..26) with `parameter`; an
// effect 0 with parameter 0 (no effect) for the letters this player does not play.
struct LetterEffect {
  uint8_t effect;
  uint8_t parameter;
};
LetterEffect letterCell(uint8_t letter, uint8_t parameter);

// S and X stay under their letter in the module, so that the shared parameter a 0 takes is
// the stored one; they play as the XM effect this gives (Sxy by x, X doubled). Any other
// effect comes back as it is.
LetterEffect playedLetter(uint8_t effect, uint8_t parameter);

// Impulse Tracker's letters that play through these commands rather than as an XM effect:
// D, E, F, J, K, L, M, N, P, T, U, W, Y, Z, and the S commands no XM effect has (S7x, SAx). Gives
// false, leaving `cell` as it is, for the others.
bool impulseLetterCell(uint8_t letter, uint8_t parameter, LetterEffect* cell);

}  // namespace music
