// Start-up cost of reading the shipped catalogue: the main window waits for it.
#include <chrono>
#include <cstdio>

#include "Catalogue.h"

int main() {
    using Clock = std::chrono::steady_clock;
    const auto file = std::string(CLIVORA_PROGRAM_DIR) + "/format.dat";
    constexpr int kRounds = 200;
    const auto start = Clock::now();
    int profiles = 0;
    for (int i = 0; i < kRounds; ++i) profiles = clivora::ProfileCatalogue::Load(file).Count();
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
    // Target: loading stays far below one frame of the splash (30 ms).
    std::printf("catalogue load: %d profiles in %.3f ms (target < 30 ms, ratio %.3f)\n", profiles,
                ms, ms / 30.0);
    return 0;
}
