// The working values of one output build, shared by the builder's steps
// (CommandBuilder.cpp, ContainerRules.cpp, PictureGeometry.cpp). Internal to
// the conversion library.
#pragma once

#include <string>

#include "CommandBuilder.h"

namespace clivora::build {

// One build in progress: the option text so far and the values the later
// steps still change before they are written.
struct BuildState {
    std::string options;
    std::string ext;  // the output file ending, lower case; a rule may replace it
    std::string videoCodec, audioCodec;                // what -c:v / -c:a will say
    std::string defaultVideoCodec, defaultAudioCodec;  // FFmpeg's choice for the container
    std::string channels, sampleRate, frameRate, resolution, aspect, filters;
    long long sourceWidth = 0, sourceHeight = 0;  // the picture entering the filters
    long long frameWidth = 0, frameHeight = 0;    // the output frame
    long long normWidth = 0, normHeight = 0;      // the standard (VCD/DVD) frame of the norm
    bool resize = false;
    bool standard = false;  // a VCD/SVCD/DVD target with its own frame
    // Where VBR mode's quality option goes once the encoder is known (npos:
    // VBR is off or there is no picture).
    std::size_t vbrAt = std::string::npos;

    void Append(const std::string& option) { options.append(" ").append(option); }
    void AddFilter(const std::string& filter) {
        filters = filters.empty() ? filter : filters + "," + filter;
    }
};

std::string Lower(std::string text);
bool Contains(const std::string& text, const std::string& piece);
bool OneOf(const std::string& text, std::initializer_list<const char*> options);

// The output container's own codecs, formats, rates and endings.
void ApplyContainerRules(BuildState& b, const BuildInputs& window);

// The encoder that will write the picture: the chosen one, else the
// container's default.
std::string VideoEncoderOf(const BuildState& b);
// VBR mode's video rate at b.vbrAt: constant quality for the encoders that
// have it, else -qscale. `level` 0 "Highest", 1 "Medium", 2 "Lowest".
void InsertVbrQuality(BuildState& b, int level);
// What the encoder chosen and the profile's features add once the codecs
// are known: presets, the H.265 tag for MP4, the pixel format, the index
// at the front of an MP4/MOV file.
void AppendEncoderSettings(const SourceItem& item, bool hasPicture, BuildState& b);

// The crop filter of the editor's crop box.
void AddCrop(const SourceItem& item, BuildState& b);
// A pad filter that keeps the display aspect in the output frame.
// `aspectName` is the DVD title's aspect ("TV(4:3)", "HDTV(16:9)", "Unknown").
void AddPadding(const SourceItem& item, BuildState& b, const std::string& aspectName);

}  // namespace clivora::build
