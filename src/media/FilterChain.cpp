#include "FilterChain.h"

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

void FilterChain::Configure(const std::string& what) {
    Check(avfilter_graph_config(graph_.get(), nullptr), "Cannot set up the " + what);
}

}  // namespace clivora::media
