// The process-wide pseudo-random generator of the effects: a 32-bit linear
// congruential generator, seed <- seed * 134775813 + 1 (mod 2^32), whose
// Random(n) is the high half of the 64-bit product seed * n.
#pragma once

#include <cstdint>

namespace clivora::effects {

// A uniform integer in 0..n-1 (0 for n <= 0); advances the generator once.
std::int32_t Random(std::int32_t n);
// Reseeds from the low 32 bits of the high-resolution clock.
void Randomize();
// The seed Randomize would take now.
std::uint32_t ClockSeed();

std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t seed);

// The generator's two steps, for loops that keep the seed in a local
// variable and store it back when done.
constexpr std::uint32_t NextSeed(std::uint32_t seed) { return seed * 134775813u + 1u; }
constexpr std::int32_t RandomFromSeed(std::uint32_t seed, std::int32_t n) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(seed) * static_cast<std::uint32_t>(n)) >> 32);
}

}  // namespace clivora::effects
