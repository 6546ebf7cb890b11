// Outputs appear only when they are complete. A task writes into a hidden
// partial file in its output's folder and renames it to the output's name
// once the trailer is written; a stopped or failed task removes it. With a
// free-name rule, that rename never replaces a file another program (or
// another run into the same folder) put there meanwhile: the output takes
// the next free name instead. A
// partial file left behind by a process that was killed is known by its name
// (which holds the writer's process id) and removed by the next run into
// that folder, so it is never taken for an output.
#pragma once

#include <functional>
#include <set>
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

// The name to try next when `wanted` is taken; `taken` holds every name
// found taken so far. May throw when no name is left.
using FreeNameRule =
    std::function<std::string(const std::string& wanted, const std::set<std::string>& taken)>;

// Gives the complete partial file the output's name. With `nextFreeName`, a
// file that has that name at this moment is never replaced: the names the
// rule gives are tried until one is free (each try is an exclusive rename,
// so two writers cannot both take one name). Without a rule the output
// replaces what is there (a name the user gave explicitly). `published` is
// the name used. False with `error` when that fails.
bool PublishOutput(const std::string& partialName, const std::string& outputName,
                   const FreeNameRule& nextFreeName, std::string& published, std::string& error);

// Removes the partial files in `folder` whose writing process has ended.
void RemoveStalePartialOutputs(const std::string& folder);

}  // namespace clivora::media
