/*
 * Fills source items from an output profile, builds the texts and the engine address made from
 * their values, and keeps the list that owns them. Appending, deleting, clearing and real changes
 * of selection or mode end in Changed(), which calls the observers directly once the list has its
 * new state. The observers sit in a shared block that subscriptions refer to only weakly, so list
 * and subscription may be destroyed in either order.
 */
#include "SourceItem.h"

#include <filesystem>

#include "Catalogue.h"
#include "TextFormats.h"

namespace clivora {

void SourceItem::ApplyProfile(const OutputProfile& profile, std::int32_t profileIndex) {
    WrittenFile.clear();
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
    OutFeatures = profile.Features;
}

std::string FileTrackEntry(const FileTrack& track) {
    if (!track.File.empty()) return std::filesystem::path(track.File).filename().string();
    // "und" is the ISO 639-2 code for an undetermined language.
    std::string text = track.Language.empty() ? "und" : track.Language;
    text += ", " + track.Codec;
    if (track.Channels > 0) text += ", " + std::to_string(track.Channels) + " ch";
    return text;
}

std::string TitleAspectName(std::int32_t aspect) {
    if (aspect == 0) return "TV(4:3)";
    if (aspect == 1) return "HDTV(16:9)";
    return "Unknown";
}

std::string OpenDvdAddress(const std::string& dvdSource, const ItemOpenParams& p) {
    return "opendvd:" + dvdSource + "|Title=" + std::to_string(p.TitleNumber) +
           ",FromChapter=" + std::to_string(p.FromChapter) +
           ",ToChapter=" + std::to_string(p.ToChapter) + ",AudioID=" + std::to_string(p.AudioID) +
           ",SubtitleID=" + std::to_string(p.SubtitleID) +
           ",AudioChannels=" + std::to_string(p.AudioChannels) +
           ",Deinterlace=" + (p.Deinterlace ? "1" : "0");
}

std::string SourceItem::OutputDurationText() const {
    // A negative end marks an unknown length. A range from 5000000 to 65000000 is 60 seconds and
    // gives "00:01:00".
    return TrimEndUs < 0 ? "N/A" : ClockText(TrimEndUs - TrimStartUs);
}

void SourceItem::ResetProgress() {
    Progress = 0;
    PositionUs = 0;
    TotalUs = 0;
    ElapsedUs = 0;
    StatusLine.clear();
    WrittenFile.clear();
}

SourceItemList::SourceItemList() : observers_(std::make_shared<Observers>()) {}

ListSubscription SourceItemList::Subscribe(Observer observer) {
    if (!observers_) observers_ = std::make_shared<Observers>();
    // Ids are not reused, so a cancel finds its own entry even after others were erased and the
    // positions shifted.
    const int id = observers_->nextId++;
    observers_->list.emplace_back(id, std::move(observer));
    // The cancel function holds the observers weakly: a subscription that
    // outlives the list cancels nothing.
    return ListSubscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (const auto observers = weak.lock()) {
            std::erase_if(observers->list, [id](const auto& entry) { return entry.first == id; });
        }
    });
}

void SourceItemList::Changed() {
    if (!observers_) return;  // moved from
    // A copy: an observer may subscribe or cancel while being called.
    const auto observers = observers_->list;
    // The round covers the observers present when it began; one added meanwhile is first called at
    // the next change.
    for (const auto& [id, observer] : observers) observer();
}

SourceItem& SourceItemList::Append(std::unique_ptr<SourceItem> item) {
    // The vector holds pointers, so its growth does not move the items, and references to them
    // last until the item is deleted.
    items_.push_back(std::move(item));
    Changed();
    return *items_.back();
}

void SourceItemList::DeleteSelected() {
    if (selected_ < 0 || selected_ >= Count()) return;
    items_.erase(items_.begin() + selected_);
    // With three items and position 2 selected, the count drops to 2 and the selection to 1.
    // Deleting the only item leaves -1, no selection.
    if (selected_ > Count() - 1) selected_ = Count() - 1;
    Changed();
}

void SourceItemList::Clear() {
    items_.clear();
    selected_ = -1;
    Changed();
}

void SourceItemList::SetSelected(int position) {
    // An observer that sets the same position again does not start another round of calls.
    if (position == selected_) return;
    selected_ = position;
    Changed();
}

void SourceItemList::SetDVDMode(bool on) {
    if (on == dvdMode_) return;
    dvdMode_ = on;
    Changed();
}

// Announces nothing itself, so an action that edits items needs a Changed() after the loop.
void SourceItemList::ForEach(const std::function<void(SourceItem&)>& action) {
    for (auto& item : items_) action(*item);
}

}  // namespace clivora
