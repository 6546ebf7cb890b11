// The picture's geometry in the output: the crop of the editor's box and the
// pad that keeps the display aspect inside the output frame.
#include <cmath>
#include <cstdlib>

#include "BuildState.h"
#include "TextFormats.h"

namespace clivora::build {
namespace {

long long Round(double value) { return static_cast<long long>(RoundHalfEven(value)); }
long long Half(long long value) { return value / 2; }
long long Even(long long value) { return 2 * (value / 2); }

bool Finite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// "pad=" with the padded size and the picture's place in it.
std::string PadFilter(long long w, long long h, long long top, long long bottom, long long left,
                      long long right) {
    return "pad=" + std::to_string(w + left + right) + ":" + std::to_string(h + top + bottom) +
           ":" + std::to_string(left) + ":" + std::to_string(top) + ":black";
}

}  // namespace

void AddCrop(const SourceItem& item, BuildState& b) {
    const CropEdges& r = item.CropRect;
    if (r.Top > 0 || item.SourceHeight - r.Bottom > 0 || r.Left > 0 ||
        item.SourceWidth - r.Right > 0) {
        b.AddFilter("crop=" + std::to_string(r.Right - r.Left) + ":" +
                    std::to_string(r.Bottom - r.Top) + ":" + std::to_string(r.Left) + ":" +
                    std::to_string(r.Top));
    }
    b.sourceWidth = r.Right - r.Left;
    b.sourceHeight = r.Bottom - r.Top;
    b.resize = true;
}

void AddPadding(const SourceItem& item, BuildState& b, const std::string& aspectName) {
    // Short names for the formulas: source (Ws x Hs) and output frame (Wo x Ho).
    const double Ws = static_cast<double>(b.sourceWidth), Hs = static_cast<double>(b.sourceHeight);
    const double Wo = static_cast<double>(b.frameWidth), Ho = static_cast<double>(b.frameHeight);
    // A zero-size standard frame (".svcd", or ".vcd"/".dvd" with norm "Auto")
    // or a source without a picture gives nothing to pad against; the aspect
    // chosen earlier stays.
    if (Wo <= 0 || Ho <= 0 || Ws <= 0 || Hs <= 0) return;
    const double R = Wo / Ho;

    double t = 0;
    if (aspectName != "Unknown") {
        t = aspectName == "TV(4:3)" ? 4.0 / 3.0 : 16.0 / 9.0;
    } else {
        t = ParseDecimal(item.SourceAspectText, 0.0);
        if (t == 0) t = Ws / Hs;
    }
    b.aspect = DecimalText(R);
    if (!(t > 0) || !std::isfinite(t)) return;

    if (b.standard && item.CropActive) {
        b.aspect.clear();
        if (Ws < Hs) {
            const long long P = Even(Half(std::llabs(Round((Ws / (Ws / Hs)) * t / R - Ws))));
            if (P > 0) b.AddFilter(PadFilter(b.sourceWidth, b.sourceHeight, 0, 0, P, P));
        } else {
            const long long P = Even(Half(std::llabs(Round(Hs * (Ws / Hs) / t * R - Hs))));
            if (P > 0) b.AddFilter(PadFilter(b.sourceWidth, b.sourceHeight, P, P, 0, 0));
        }
    } else if (b.standard) {
        // Letterbox inside the standard frame Nw x Nh.
        const double Nh = static_cast<double>(b.normHeight);
        if (b.normWidth <= 0 || b.normHeight <= 0) return;
        const double A = static_cast<double>(Round(Nh * t));
        if (A <= 0) return;
        const double B = static_cast<double>(Round(Nh / (A / t) * Nh));
        const double C = static_cast<double>(Round(B / (Nh / (A / R))));
        if (!Finite({A, B, C})) return;
        const long long P = Even(Half(static_cast<long long>(C) - b.normHeight));
        // The bars are worked out in rows of the standard frame, but the pad
        // applies to the source picture: a pad of the frame's own size would
        // be narrower than a larger source (the task fails) or leave the
        // picture off-centre in a smaller one. Carry the bars over in source rows.
        const long long rows = P > 0 ? Even(Round(static_cast<double>(P) * Hs / Nh)) : 0;
        if (rows > 0) b.AddFilter(PadFilter(b.sourceWidth, b.sourceHeight, rows, rows, 0, 0));
    } else if (Ws > Hs) {
        if (Round(Wo / t) > b.frameHeight) {
            const long long P = Even(Half(Round(Ws / t * R) - b.sourceWidth));
            if (P > 0) b.AddFilter(PadFilter(b.sourceWidth, b.sourceHeight, 0, 0, P, P));
        } else {
            const long long P = Even(Half(Round(Hs * t / R) - b.sourceHeight));
            if (P > 0) b.AddFilter(PadFilter(b.sourceWidth, b.sourceHeight, P, P, 0, 0));
        }
    } else {
        if (item.SourceWidth <= 0 || item.SourceHeight <= 0) return;
        const double s = static_cast<double>(item.SourceWidth) / item.SourceHeight;
        const double k = t - s + 1;
        if (k == 0) return;
        const double y = (R * Hs - k * Ws) / k / 2;
        if (!std::isfinite(y)) return;
        const long long P = Even(Round(y));
        if (P > 0) b.AddFilter(PadFilter(b.sourceWidth, b.sourceHeight, 0, 0, P, P));
    }
}

}  // namespace clivora::build
