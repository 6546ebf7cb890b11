// A filter graph built one filter after another, from its source to its sink.
#pragma once

#include <string>

#include "FFmpegPtr.h"

namespace clivora::media {

class FilterChain {
  public:
    FilterChain();

    AVFilterGraph* Graph() const { return graph_.get(); }

    // Adds filter `name` with `args` after `last` (none for a source).
    AVFilterContext* Add(AVFilterContext* last, const char* name, const std::string& args);

    // Adds a chain in the -vf syntax after `last`; returns its end.
    AVFilterContext* AddText(AVFilterContext* last, const std::string& chain);

    // Checks the links and agrees the formats; `what` names the chain in errors.
    void Configure(const std::string& what);

  private:
    static void CheckSubtitleFiles(const std::string& chain);

    FilterGraphPtr graph_;
};

}  // namespace clivora::media
