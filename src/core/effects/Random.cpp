#include "Random.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace clivora::effects {

std::uint32_t ClockSeed() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor's time-stamp counter: the high-resolution counter, and
    // cheap enough for the Old Film prepass, which reseeds once per pixel.
    return static_cast<std::uint32_t>(__rdtsc());
#else
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(ticks);
#endif
}

namespace {

// One seed for the whole process. Relaxed atomics keep two users (say, two
// encoders converting at once) free of data races; the sequence they then
// share is as random as each needs.
std::atomic<std::uint32_t>& Seed() {
    static std::atomic<std::uint32_t> seed{ClockSeed()};
    return seed;
}

}  // namespace

std::int32_t Random(std::int32_t n) {
    const std::uint32_t seed = NextSeed(Seed().load(std::memory_order_relaxed));
    Seed().store(seed, std::memory_order_relaxed);
    return n <= 0 ? 0 : RandomFromSeed(seed, n);
}

void Randomize() { Seed().store(ClockSeed(), std::memory_order_relaxed); }

std::uint32_t RandSeed() { return Seed().load(std::memory_order_relaxed); }

void SetRandSeed(std::uint32_t seed) { Seed().store(seed, std::memory_order_relaxed); }

RandomSource::RandomSource() : seed_(effects::ClockSeed()) {}

RandomSource RandomSource::Repeatable(std::uint32_t seed) {
    RandomSource source;
    source.seed_ = seed;
    source.repeatable_ = true;
    source.clock_ = seed;
    return source;
}

}  // namespace clivora::effects
