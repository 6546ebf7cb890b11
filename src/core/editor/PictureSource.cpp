/*
 * Runs the decoder on one worker thread, so that opening, seeking and playing do not block the
 * caller. The public methods queue a request under mutex_ and return its serial; Run takes
 * requests one at a time, and the handlers pass results with the same serial to deliver_ on the
 * worker thread. Requests that are outdated or interrupted may end without a result, so a caller
 * must not wait for one per serial. The decoder and ahead_ are used by the worker alone and need
 * no lock.
 */
#include "PictureSource.h"

#include <algorithm>
#include <utility>

#include "EditorRules.h"
#include "ExactSeek.h"

namespace clivora::editor {

using Kind = PictureResult::Kind;

// The thread starts during construction and Run uses the queue, the mutex and the decoder at once,
// so those members have to be initialised before thread_.
PictureSource::PictureSource(Delivery deliver)
    : deliver_(std::move(deliver)), thread_([this] { Run(); }) {}

PictureSource::~PictureSource() {
    {
        std::lock_guard lock(mutex_);
        // Also makes Interrupted() true, which ends a running seek early. The join still waits for
        // the current step, including a deliver_ call, so deliver_ must not wait for the thread
        // that destroys this object.
        quitting_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t PictureSource::Open(std::vector<std::string> names, std::int64_t firstUs) {
    // The serial 0 is a placeholder that Post replaces.
    return Post({Kind::Opened, 0, std::move(names), firstUs, 0});
}

std::uint64_t PictureSource::Seek(std::int64_t targetUs, std::int64_t durationUs) {
    return Post({Kind::Sought, 0, {}, targetUs, durationUs});
}

std::uint64_t PictureSource::Play(std::int64_t dueUs) {
    return Post({Kind::Played, 0, {}, dueUs, 0});
}

void PictureSource::Cancel() {
    {
        std::lock_guard lock(mutex_);
        waiting_.clear();
        // Stays set until Run takes the next request and clears it, so cancelling while idle does
        // no harm to later requests. A play already in its handler does not look at it and still
        // delivers.
        interrupt_ = true;
    }
}

void PictureSource::SetRequestHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::uint64_t PictureSource::Post(Request request) {
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        // Numbered under the lock, so serials rise in queue order. The local copy is needed
        // because the request is moved away below.
        serial = request.serial = nextSerial_++;
        // What the new request makes pointless: an open everything before
        // it, a seek the other seeks and the plays, a play the other plays.
        const auto outdated = [&request](const Request& old) {
            switch (request.kind) {
                case Kind::Opened:
                    return true;
                case Kind::Sought:
                    return old.kind != Kind::Opened;
                case Kind::Played:
                    return old.kind == Kind::Played;
            }
            return false;
        };
        // With an open, a seek and a play waiting, a new seek leaves the open and then itself.
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), outdated), waiting_.end());
        // A running open is only stopped by a newer open: its result tells
        // the caller whether there is a source at all.
        if (request.kind == Kind::Opened ||
            (request.kind == Kind::Sought && running_ == Kind::Sought)) {
            // A new open interrupts whatever runs, a new seek just a running seek; a new play
            // waits its turn.
            interrupt_ = true;
        }
        waiting_.push_back(std::move(request));
    }
    wake_.notify_one();
    return serial;
}

void PictureSource::Run() {
    for (;;) {
        Request request;
        std::function<void()> hook;
        {
            std::unique_lock lock(mutex_);
            running_.reset();
            wake_.wait(lock, [this] { return quitting_ || !waiting_.empty(); });
            if (quitting_) return;
            request = std::move(waiting_.front());
            waiting_.pop_front();
            // Cleared under the same lock that takes the request: a Cancel or Post arriving later
            // sets it again and reaches this request. Clearing it after the unlock could lose that
            // signal.
            interrupt_ = false;
            running_ = request.kind;
            hook = hook_;
        }
        // Called on a copy and without the lock, so the hook may itself post, cancel or be
        // replaced without a deadlock.
        if (hook) hook();
        if (!Interrupted()) Handle(request);
    }
}

void PictureSource::Handle(const Request& request) {
    switch (request.kind) {
        case Kind::Opened:
            HandleOpen(request);
            break;
        case Kind::Sought:
            HandleSeek(request);
            break;
        case Kind::Played:
            HandlePlay(request);
            break;
    }
}

void PictureSource::HandleOpen(const Request& request) {
    // The picture decoded ahead belongs to the previous source.
    ahead_.reset();
    decoder_.Close();
    PictureResult result;
    result.kind = Kind::Opened;
    result.serial = request.serial;
    for (const std::string& name : request.names) {
        if (Interrupted()) return;
        // The first name that opens with at least one stream wins; the later ones are not tried.
        if (decoder_.Open(name) && decoder_.StreamCount() > 0) {
            result.opened = true;
            break;
        }
    }
    if (!result.opened) {
        // A name that opened without streams may have been the last one tried; closing makes later
        // seeks and plays find no source.
        decoder_.Close();
    } else {
        result.fileInfo = decoder_.FileInfoText();
        result.videoDurationUs = decoder_.VideoDurationUs();
        // The duration 0 turns off the landing check in ExactPicture. A source that opens but
        // gives no picture is still delivered, with opened set.
        if (ExactPicture(request.timeUs, 0)) {
            TakePicture(result);
        } else if (Interrupted()) {
            return;
        }
    }
    deliver_(std::move(result));
}

void PictureSource::HandleSeek(const Request& request) {
    // Decoded for the position before the seek, so the next play must not show it.
    ahead_.reset();
    PictureResult result;
    result.kind = Kind::Sought;
    result.serial = request.serial;
    if (decoder_.IsOpen()) {
        if (ExactPicture(request.timeUs, request.durationUs)) {
            TakePicture(result);
        } else if (Interrupted()) {
            return;
        }
    }
    deliver_(std::move(result));
}

void PictureSource::HandlePlay(const Request& request) {
    PictureResult result;
    result.kind = Kind::Played;
    result.serial = request.serial;
    if (!decoder_.IsOpen()) {
        deliver_(std::move(result));
        return;
    }
    // Decode forward to the picture due, starting with the one decoded
    // ahead; pictures the caller could not show in time are skipped.
    std::optional<PictureResult> held = std::move(ahead_);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    ahead_.reset();
    if (held && !held->ok) held.reset();
    int decoded = held ? 1 : 0;
    std::int64_t at = held ? held->timeUs : -1;
    bool fromDecoder = false;
    // Takes at least one picture. With 40 ms held, 100 ms due and pictures 40 ms apart, it decodes
    // 80 and 120 and stops at 120.
    while ((decoded == 0 || at < request.timeUs) && decoded < kMaxPicturesPerPlay) {
        if (!decoder_.DecodeNextPicture()) break;
        ++decoded;
        fromDecoder = true;
        at = decoder_.PictureTimeUs();
    }
    if (fromDecoder) {
        // Copied once after the loop, so skipped pictures cost decoding but no copy. The held one
        // is used when it was already due or the decoder had nothing more.
        TakePicture(result);
    } else if (held) {
        result.picture = std::move(held->picture);
        result.timeUs = held->timeUs;
        result.ok = true;
    }
    // Delivered before decoding ahead, so the caller does not wait for the following picture.
    deliver_(std::move(result));
    DecodeAhead();
}

// The next picture, ready before the next play request asks for it, unless
// other work is waiting.
void PictureSource::DecodeAhead() {
    {
        std::lock_guard lock(mutex_);
        // Checked once: a request posted after this waits for a single picture to be decoded.
        if (!waiting_.empty() || quitting_) return;
    }
    if (!decoder_.DecodeNextPicture()) return;
    ahead_.emplace();
    // If the copy fails, ok stays unset and HandlePlay discards the entry.
    TakePicture(*ahead_);
}

bool PictureSource::ExactPicture(std::int64_t targetUs, std::int64_t durationUs) {
    const auto stop = [this] { return Interrupted(); };
    bool ok = SeekToPicture(decoder_, targetUs, kMaxSeekPictures, stop);
    // A picture more than 5 strip pixels off gets one second seek, whose outcome is taken without
    // another check.
    if (ok && durationUs > 0 && !SeekLanded(decoder_.PictureTimeUs(), targetUs, durationUs)) {
        ok = SeekToPicture(decoder_, targetUs, kMaxSeekPictures, stop);
    }
    return ok;
}

bool PictureSource::TakePicture(PictureResult& result) {
    const int w = decoder_.PictureWidth(), h = decoder_.PictureHeight();
    if (!decoder_.HasPicture() || w <= 0 || h <= 0) return false;
    result.picture.SetSize(w, h);
    if (!decoder_.CopyPictureTo(24, result.picture.PixelData, result.picture.RowStride)) {
        return false;
    }
    result.timeUs = decoder_.PictureTimeUs();
    // Set last, so a result whose copy failed is not taken for a picture.
    result.ok = true;
    return true;
}

// Takes mutex_ itself, so it must not be called while that lock is held.
bool PictureSource::Interrupted() const {
    std::lock_guard lock(mutex_);
    return interrupt_ || quitting_;
}

}  // namespace clivora::editor
