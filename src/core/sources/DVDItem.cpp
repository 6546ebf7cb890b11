/*
 * Keeps the list of source items with its selection and DVD mode, and fills in the items' output
 * settings and texts. Changes made through the list end in Changed(), which calls the subscribed
 * observers after the new state is in place. Observers live in a shared block that subscriptions
 * refer to only weakly, so either side may go first.
 */
#include "DVDItem.h"

#include "Catalogue.h"
#include "TextFormats.h"

namespace clivora {

// Copies the values out of the profile, so the item keeps its settings if the profile is changed
// later.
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

// ParseOpenDvdAddress reads this text back and demands all seven keys under exactly these names,
// so the two must change together.
std::string OpenDvdAddress(const std::string& dvdSource, const TOpenParams& p) {
    return "opendvd:" + dvdSource + "|Title=" + std::to_string(p.TitleNumber) +
           ",FromChapter=" + std::to_string(p.FromChapter) +
           ",ToChapter=" + std::to_string(p.ToChapter) + ",AudioID=" + std::to_string(p.AudioID) +
           ",SubtitleID=" + std::to_string(p.SubtitleID) +
           ",AudioChannels=" + std::to_string(p.AudioChannels) +
           ",Deinterlace=" + (p.Deinterlace ? "1" : "0");
}

// A negative TrimEndUs means that the end is not known.
std::string TDVDItem::OutputDurationText() const {
    return TrimEndUs < 0 ? "N/A" : ClockText(TrimEndUs - TrimStartUs);
}

void TDVDItem::ResetProgress() {
    Progress = 0;
    PositionUs = 0;
    TotalUs = 0;
    ElapsedUs = 0;
    StatusLine.clear();
}

TDVDItemList::TDVDItemList() : observers_(std::make_shared<Observers>()) {}

TListSubscription TDVDItemList::Subscribe(Observer observer) {
    if (!observers_) observers_ = std::make_shared<Observers>();
    // Ids only count up, so cancelling an old subscription cannot hit a newer one.
    const int id = observers_->nextId++;
    observers_->list.emplace_back(id, std::move(observer));
    // The cancel function holds the observers weakly: a subscription that
    // outlives the list cancels nothing.
    return TListSubscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (const auto observers = weak.lock()) {
            std::erase_if(observers->list, [id](const auto& entry) { return entry.first == id; });
        }
    });
}

void TDVDItemList::Changed() {
    if (!observers_) return;  // moved from
    // A copy: an observer may subscribe or cancel while being called.
    const auto observers = observers_->list;
    // Because the round runs over the copy, an observer cancelled during it is still called this
    // once, and one added during it waits for the next change.
    for (const auto& [id, observer] : observers) observer();
}

TDVDItem& TDVDItemList::Append(std::unique_ptr<TDVDItem> item) {
    items_.push_back(std::move(item));
    Changed();
    return *items_.back();
}

void TDVDItemList::DeleteSelected() {
    if (selected_ < 0 || selected_ >= Count()) return;
    items_.erase(items_.begin() + selected_);
    // The selection keeps its position and so moves to the following item. Deleting the last of
    // three items leaves a count of 2 and moves it from 2 to 1; deleting the only item gives -1.
    if (selected_ > Count() - 1) selected_ = Count() - 1;
    Changed();
}

void TDVDItemList::Clear() {
    items_.clear();
    selected_ = -1;
    Changed();
}

void TDVDItemList::SetSelected(int position) {
    // Setting the same position again notifies nobody, so an observer may set the selection it was
    // just told about without starting a loop.
    if (position == selected_) return;
    selected_ = position;
    Changed();
}

void TDVDItemList::SetDVDMode(bool on) {
    if (on == dvdMode_) return;
    dvdMode_ = on;
    Changed();
}

// Observers are not told of what the action changes. The action must not add or remove items, as
// that would invalidate the running iteration.
void TDVDItemList::ForEach(const std::function<void(TDVDItem&)>& action) {
    for (auto& item : items_) action(*item);
}

}  // namespace clivora
