#pragma once

#include <cstdint>

// The C run-time random generator that the game's formulas were tuned with:
// state = state * 214013 + 2531011, result = bits 16..30 of the state
// (0..32767). Each thread has its own state, starting at seed 1.
namespace plat {

constexpr int kCrtRandMax = 32767;

void CrtSrand(uint32_t seed);
int CrtRand();

} // namespace plat
