/*
 * Keeps the settings and progress of DVD titles to convert, and the list that owns them. A chosen
 * profile is copied into an item field by field, and a title with its chapters and streams is
 * packed into a single address string. The list tracks one selected index, where -1 stands for no
 * selection.
 */
#include "sources/DVDItem.h"

#include "profiles/Catalogue.h"

namespace clivora {

void TDVDItem::ApplyProfile(const TFormat& profile, std::int32_t profileIndex) {
    ProfileIndex = profileIndex;
    ProfileName = profile.DisplayName;
    OutExtension = profile.Extension;
    OutWidth = profile.Width;
    OutHeight = profile.Height;
    OutVideoBitRate = profile.VideoBitRate;
    OutFrameRate = profile.FrameRate;
    OutSampleRate = profile.SampleRate;
    OutAudioBitRate = profile.AudioBitRate;
    OutChannels = profile.Channels;
    OutAudioEncoder = profile.AudioEncoder;
    OutVideoEncoder = profile.VideoEncoder;
    OutNorm = profile.Norm;
}

std::string TitleAspectName(std::int32_t aspect) {
    if (aspect == 0) return "TV(4:3)";
    if (aspect == 1) return "HDTV(16:9)";
    return "Unknown";
}

// Title 2, chapters 1 to 5 of /dev/sr0 begin as
// "opendvd:/dev/sr0|Title=2,FromChapter=1,ToChapter=5"; the source is put in unescaped, ahead of
// the bar.
std::string OpenDvdAddress(const std::string& dvdSource, const TOpenParams& p) {
    return "opendvd:" + dvdSource + "|Title=" + std::to_string(p.TitleNumber) +
           ",FromChapter=" + std::to_string(p.FromChapter) +
           ",ToChapter=" + std::to_string(p.ToChapter) + ",AudioID=" + std::to_string(p.AudioID) +
           ",SubtitleID=" + std::to_string(p.SubtitleID) +
           ",AudioChannels=" + std::to_string(p.AudioChannels) +
           ",Deinterlace=" + (p.Deinterlace ? "1" : "0");
}

void TDVDItem::ResetProgress() {
    Progress = 0;
    PositionUs = 0;
    TotalUs = 0;
    ElapsedUs = 0;
    StatusLine.clear();
}

// The list holds pointers, so the returned reference outlives later appends, until its item is
// deleted.
TDVDItem& TDVDItemList::Append(std::unique_ptr<TDVDItem> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

void TDVDItemList::DeleteSelected() {
    if (selected_ < 0 || selected_ >= Count()) return;
    items_.erase(items_.begin() + selected_);
    // The next item takes over the index; deleting the last of three moves 2 to 1, and deleting a
    // sole item gives -1.
    if (selected_ > Count() - 1) selected_ = Count() - 1;
}

void TDVDItemList::Clear() {
    items_.clear();
    selected_ = -1;
}

void TDVDItemList::ForEach(const std::function<void(TDVDItem&)>& action) {
    for (auto& item : items_) action(*item);
}

}  // namespace clivora
