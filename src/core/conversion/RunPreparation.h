// The media side of preparing a run: whether the input of each checked item
// opens and, for a DVD title, the first chapter from which it opens. What the
// checks need is taken from the list on the list's thread, the inputs are
// opened on any thread, and the results go back to the list on its thread,
// where the planning uses them without opening anything again.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "SourceItem.h"
#include "Transcoder.h"

namespace clivora {

// Checks one input: the reason it cannot be used, or an empty text. An open
// that waits gives up once `stop` (which may be null) is true.
using RunInputCheck =
    std::function<std::string(const media::TaskInput& input, const std::atomic<bool>* stop)>;

// The inputs of one checked item, to be tried in order: the first that
// passes is the item's input, else the last one. A DVD title has one per
// chapter it may start from; anything else has one.
struct InputToCheck {
    int position = -1;
    std::vector<media::TaskInput> candidates;
    bool chapterSearch = false;  // the item's source becomes the chosen one
};

struct CheckedInput {
    int position = -1;
    media::TaskInput input;  // the one chosen
    std::string error;       // why it cannot be used; empty when it can
    bool chapterSearch = false;
};

// The inputs of the checked items in list order. In DVD mode each title
// with chapters gets the addresses of its chapters from `dvdSource`
// (FindOpeningChapter); the list is left as it was.
std::vector<InputToCheck> InputsToCheck(SourceItemList& list, bool dvdMode,
                                        const std::string& dvdSource);

// Checks each item's inputs in order. Once `stop` is true, no further input
// is tried and the items not reached are left out of the result.
std::vector<CheckedInput> CheckInputs(const std::vector<InputToCheck>& inputs,
                                      const RunInputCheck& check, const std::atomic<bool>& stop);

// Each DVD title takes the address of the chapter chosen for it.
void ApplyCheckedInputs(SourceItemList& list, const std::vector<CheckedInput>& checked);

// The result of an input that was checked; nullptr for one that was not.
const std::string* CheckResultOf(const std::vector<CheckedInput>& checked,
                                 const media::TaskInput& input);

}  // namespace clivora
