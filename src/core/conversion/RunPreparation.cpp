/*
 * Collects what has to be opened for the checked items, opens it through a callback and carries
 * the outcome back. InputsToCheck and ApplyCheckedInputs work on the list itself, while
 * CheckInputs sees nothing but copies. The link between the two ends is the item's position, so
 * the list must keep its order from the collecting to the applying. CheckResultOf then finds an
 * outcome by the input's name and options.
 */
#include "RunPreparation.h"

#include "BatchRunner.h"
#include "CommandBuilder.h"

namespace clivora {

std::vector<InputToCheck> InputsToCheck(SourceItemList& list, bool dvdMode,
                                        const std::string& dvdSource) {
    std::vector<InputToCheck> inputs;
    for (int position = 0; position < list.Count(); ++position) {
        SourceItem& item = list.Get(position);
        if (!item.Checked) continue;
        InputToCheck check;
        check.position = position;
        if (dvdMode && item.Title.ChapterCount > 0) {
            // The chapter search writes each address it tries into the item;
            // every one is recorded as untried and the item keeps its source.
            const std::string source = item.SourceFile;
            FindOpeningChapter(item, dvdSource, [&](const std::string&) {
                // Built inside the callback because the item carries the tried address just now;
                // the false below lets the search go on to the next chapter.
                const InputOptions input = BuildInputOptions(item);
                check.candidates.push_back({input.FileName, input.Options});
                return false;
            });
            item.SourceFile = source;
            // Set before the fallback below, so a title for which no address was recorded keeps
            // its own source in ApplyCheckedInputs.
            check.chapterSearch = !check.candidates.empty();
        }
        if (check.candidates.empty()) {
            const InputOptions input = BuildInputOptions(item);
            check.candidates.push_back({input.FileName, input.Options});
        }
        inputs.push_back(std::move(check));
    }
    return inputs;
}

std::vector<CheckedInput> CheckInputs(const std::vector<InputToCheck>& inputs,
                                      const RunInputCheck& check, const std::atomic<bool>& stop) {
    std::vector<CheckedInput> checked;
    for (const InputToCheck& item : inputs) {
        CheckedInput result;
        result.position = item.position;
        result.chapterSearch = item.chapterSearch;
        for (const media::TaskInput& candidate : item.candidates) {
            // Leaving here also drops the item at hand, even if some of its candidates have
            // already failed.
            if (stop) return checked;
            // Overwritten on each pass: if the first candidate fails and the second passes, the
            // result holds the second with an empty error; if all fail, the last with its reason.
            result.input = candidate;
            result.error = check(candidate, &stop);
            if (result.error.empty()) break;
        }
        checked.push_back(std::move(result));
    }
    return checked;
}

void ApplyCheckedInputs(SourceItemList& list, const std::vector<CheckedInput>& checked) {
    for (const CheckedInput& result : checked) {
        if (!result.chapterSearch || result.position < 0 || result.position >= list.Count()) {
            continue;
        }
        list.Get(result.position).SourceFile = result.input.name;
    }
}

// The pointer leads into `checked` and lasts as long as that vector is unchanged. A non-null
// pointer to an empty text means the input passed.
const std::string* CheckResultOf(const std::vector<CheckedInput>& checked,
                                 const media::TaskInput& input) {
    for (const CheckedInput& result : checked) {
        if (result.input.name == input.name && result.input.options == input.options) {
            return &result.error;
        }
    }
    return nullptr;
}

}  // namespace clivora
