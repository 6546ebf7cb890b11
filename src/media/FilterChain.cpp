#include "FilterChain.h"

#include <vector>

#include "SubtitleFile.h"
#include "TranscodeSupport.h"

namespace clivora::media {
namespace {

struct InOutDeleter {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutDeleter>;

// One open end of the graph for the parser: pad 0 of `filter` under `label`.
InOutPtr OpenEnd(const char* label, AVFilterContext* filter) {
    InOutPtr io(avfilter_inout_alloc());
    if (!io) Fail("Out of memory");
    io->name = av_strdup(label);
    if (!io->name) Fail("Out of memory");
    io->filter_ctx = filter;
    io->pad_idx = 0;
    return io;
}

}  // namespace

FilterChain::FilterChain() : graph_(avfilter_graph_alloc()) {
    if (!graph_) Fail("Out of memory");
}

AVFilterContext* FilterChain::Add(AVFilterContext* last, const char* name,
                                  const std::string& args) {
    AVFilterContext* ctx = nullptr;
    const AVFilter* filter = avfilter_get_by_name(name);
    if (!filter) Fail(std::string("Filter ") + name + " is missing");
    const std::string label = std::string(name) + std::to_string(graph_->nb_filters);
    Check(
        avfilter_graph_create_filter(&ctx, filter, label.c_str(),
                                     args.empty() ? nullptr : args.c_str(), nullptr, graph_.get()),
        std::string("Cannot set up filter ") + name);
    if (last) Check(avfilter_link(last, 0, ctx, 0), std::string("Cannot link filter ") + name);
    return ctx;
}

AVFilterContext* FilterChain::AddText(AVFilterContext* last, const std::string& chain) {
    CheckSubtitleFiles(chain);
    // A null filter gives the chain a fixed place to end.
    AVFilterContext* end = Add(nullptr, "null", "");
    InOutPtr outputs = OpenEnd("in", last);
    InOutPtr inputs = OpenEnd("out", end);
    AVFilterInOut* rawInputs = inputs.release();
    AVFilterInOut* rawOutputs = outputs.release();
    const int rc =
        avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &rawInputs, &rawOutputs, nullptr);
    inputs.reset(rawInputs);
    outputs.reset(rawOutputs);
    Check(rc, "Invalid video filter chain \"" + chain + "\"");
    return end;
}

namespace {

// Splits `text` at unescaped `separator`s, undoing one level of the filter
// syntax's escaping (a backslash takes the next character as it is, single
// quotes take everything up to the next one).
std::vector<std::string> SplitEscaped(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            parts.back() += text[++i];
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            const std::size_t stop = close == std::string::npos ? text.size() : close;
            parts.back() += text.substr(i + 1, stop - i - 1);
            i = stop;
        } else if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The subtitle files the subtitles filters of a -vf chain read; not media
// files whose subtitle stream they draw (si=).
std::vector<std::string> SubtitleFilesIn(const std::string& chain) {
    std::vector<std::string> files;
    for (const std::string& filter : SplitEscaped(chain, ',')) {
        const std::size_t equals = filter.find('=');
        if (equals == std::string::npos || filter.substr(0, equals) != "subtitles") continue;
        const std::vector<std::string> options = SplitEscaped(filter.substr(equals + 1), ':');
        std::string file;
        bool stream = false;
        for (std::size_t k = 0; k < options.size(); ++k) {
            const std::string& option = options[k];
            if (option.rfind("filename=", 0) == 0) {
                file = option.substr(9);
            } else if (option.rfind("f=", 0) == 0) {
                file = option.substr(2);
            } else if (k == 0 && option.find('=') == std::string::npos) {
                file = option;
            } else if (option.rfind("si=", 0) == 0 || option.rfind("stream_index=", 0) == 0) {
                stream = true;
            }
        }
        if (!file.empty() && !stream) files.push_back(file);
    }
    return files;
}

}  // namespace

// libass reads a whole subtitle file as its filter starts; one it would
// choke on (binary data, a line of megabytes) or that is gone stops the task
// with the reason before that.
void FilterChain::CheckSubtitleFiles(const std::string& chain) {
    for (const std::string& path : SubtitleFilesIn(chain)) {
        const SubtitleFileFacts facts = ReadSubtitleFacts(path);
        if (!facts.problem.empty()) Fail(facts.problem);
    }
}

void FilterChain::Configure(const std::string& what) {
    Check(avfilter_graph_config(graph_.get(), nullptr), "Cannot set up the " + what);
}

}  // namespace clivora::media
