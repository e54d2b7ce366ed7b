// The picture's two sources of chance, each a small record its owner passes to the calls
// that draw from it: the fixed random table read in turn (the emitters' motion), and the
// C runtime's rand() sequence (where the stars are placed). Both are reproducible: the table
// depends only on its seed, rand() only on never being seeded.
#pragma once

#include <cstdint>

namespace gfx {

constexpr int32_t kRandomTableSize = 500;
// Fixed pseudo-random values 0..999 read by tableRandom; generated from assets/random_table.txt.
// An engine table, the same whatever content the picture shows.
extern const int32_t RandomTable[kRandomTableSize];

// The RandomTable read one entry per draw.
struct TableRandom {
  int32_t randomCursor = 0;  // index of the last entry read, 0..499; seeded from the start-up ticks
};

// Next RandomTable value scaled to 0..n-1 (n >= 1). The cursor moves before the read, so the
// first value used is the entry after the seed.
int32_t tableRandom(TableRandom& random, int32_t n);

// rand() of the Windows C runtime: a linear congruential generator whose state starts as if
// srand(1) had been called, which is also where a never-seeded rand() starts.
struct RuntimeRandom {
  uint32_t randState = 1;  // the generator's whole state; the value drawn is bits 16..30
};

// The next rand() value (0..32767) reduced mod n (n >= 1).
int32_t randomMod(RuntimeRandom& random, int32_t n);

}  // namespace gfx
