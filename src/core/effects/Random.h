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

// A generator of its own, the same generator as the process-wide one: each
// effect pipeline has one, so that pipelines working at once (one per
// converting task) neither share nor disturb each other's sequence.
class RandomSource {
  public:
    // Seeded from the clock; reseeding reads the clock.
    RandomSource();
    // Seeded with `seed`; reseeding reads a counter of its own started from
    // `seed` in place of the clock, so that everything drawn repeats from
    // run to run.
    static RandomSource Repeatable(std::uint32_t seed);

    std::int32_t Random(std::int32_t n) {
        seed_ = NextSeed(seed_);
        return n <= 0 ? 0 : RandomFromSeed(seed_, n);
    }
    void Randomize() { seed_ = ClockSeed(); }
    // The seed Randomize would take now.
    std::uint32_t ClockSeed() {
        if (!repeatable_) return effects::ClockSeed();
        clock_ = clock_ * 1664525u + 1013904223u;
        return clock_;
    }
    std::uint32_t Seed() const { return seed_; }
    void SetSeed(std::uint32_t seed) { seed_ = seed; }

  private:
    std::uint32_t seed_ = 0;
    bool repeatable_ = false;
    std::uint32_t clock_ = 0;
};

}  // namespace clivora::effects
