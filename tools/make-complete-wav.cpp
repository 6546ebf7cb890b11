// Writes "Complete.wav", the default sound played when a conversion task
// finishes: a short two-note chime, 16-bit mono PCM at 44.1 kHz.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

// Mixes two overlapping, decaying notes into a sample buffer, then writes the WAV header and the
// samples to the path given as argument. The whole sound is computed first, because the header
// holds its size. Numbers are split into bytes by hand, low byte first as WAV requires, so the
// machine's byte order does not matter.
void Put16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}
void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-complete-wav OUTPUT\n");
        return 2;
    }
    constexpr int kRate = 44100;
    // Two bell-like notes (E6 then A6), each fading out.
    struct Note {
        double start, length, frequency;
    };
    const Note notes[] = {{0.0, 0.45, 1318.5}, {0.16, 0.6, 1760.0}};
    // 35280 samples; the second note ends at 0.16 + 0.6 = 0.76 s, inside the 0.8 s.
    const int total = static_cast<int>(0.8 * kRate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0;
        for (const Note& n : notes) {
            const double local = t - n.start;
            if (local < 0 || local > n.length) continue;
            // A 5 ms ramp avoids a click at the note's start.
            const double attack = std::min(1.0, local / 0.005);
            const double envelope = attack * std::exp(-local * 7.0);
            const double phase = 2 * std::numbers::pi * n.frequency * local;
            value += envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        }
        // Two notes peak below 2 * 1.25 * 0.3 = 0.75, so the clamp is only a guard against
        // overflow.
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(std::clamp(value * 0.3, -1.0, 1.0) * 32767));
    }

    std::ofstream out(argv[1], std::ios::binary);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // 36 counts the header bytes after this field: 4 + 24 + 8.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (const std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    return out ? 0 : 1;
}
