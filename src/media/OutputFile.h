// Outputs appear only when they are complete. A task writes into a hidden
// partial file in its output's folder and renames it to the output's name
// once the trailer is written; a stopped or failed task removes it. A
// partial file left behind by a process that was killed is known by its name
// (which holds the writer's process id) and removed by the next run into
// that folder, so it is never taken for an output.
#pragma once

#include <string>
#include <string_view>

namespace clivora::media {

// Whether `outputName` is written through a partial file: a plain path, not
// a protocol address ("pipe:1") nor something that exists and is no
// regular file (a device).
bool WritesThroughPartialFile(const std::string& outputName);

// A fresh partial file name for `outputName`: in the same folder,
// ".clivora-partial-<process id>-<serial>" followed by the output's
// extension, which keeps choosing the same container.
std::string PartialOutputName(const std::string& outputName);

// Whether a file name (without its folder) is one PartialOutputName makes.
bool IsPartialOutputName(std::string_view fileName);

// Gives the complete partial file the output's name, replacing what is
// there. False with `error` when that fails.
bool PublishOutput(const std::string& partialName, const std::string& outputName,
                   std::string& error);

// Removes the partial files in `folder` whose writing process has ended.
void RemoveStalePartialOutputs(const std::string& folder);

}  // namespace clivora::media
