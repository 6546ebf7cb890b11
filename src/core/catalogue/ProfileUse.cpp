// Whether the FFmpeg libraries in use can carry out a profile.
#include <algorithm>
#include <cctype>

#include "Catalogue.h"
#include "EncoderOptions.h"

namespace clivora {
namespace {

// The encoder a profile names by default, or empty when it leaves the choice
// to the container. Only the encoders of outside libraries ("libx265",
// "libsvtav1" ...) can be missing from an FFmpeg build; the other names are
// built in or short names the command builder maps ("x264", "divx").
std::string OutsideEncoder(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.rfind("lib", 0) == 0 ? name : std::string();
}

}  // namespace

std::string ProfileUnavailableReason(const OutputProfile& profile) {
    const std::pair<const std::string*, AVMediaType> defaults[] = {
        {&profile.VideoEncoder, AVMEDIA_TYPE_VIDEO}, {&profile.AudioEncoder, AVMEDIA_TYPE_AUDIO}};
    for (const auto& [choice, type] : defaults) {
        const std::string encoder = OutsideEncoder(*choice);
        if (!encoder.empty() && !media::HasEncoder(encoder, type)) {
            return "the installed FFmpeg has no " + encoder + " encoder, which this profile needs";
        }
    }
    return {};
}

}  // namespace clivora
