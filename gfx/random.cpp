#include "gfx/random.h"

namespace gfx {

int32_t tableRandom(TableRandom& random, int32_t n) {
  random.randomCursor += 1;
  if (random.randomCursor >= kRandomTableSize || random.randomCursor < 0) random.randomCursor = 0;
  return static_cast<int32_t>(static_cast<int64_t>(n) * RandomTable[random.randomCursor] / 1000);
}

int32_t randomMod(RuntimeRandom& random, int32_t n) {
  random.randState = random.randState * 214013u + 2531011u;
  auto value = static_cast<int32_t>((random.randState >> 16) & 0x7FFF);
  return n >= 1 ? value % n : 0;
}

}  // namespace gfx
