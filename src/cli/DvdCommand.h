// "clivora-cli dvd-titles SOURCE [--json]": the titles of a DVD source as the
// DVD plug-in reports them; "clivora-cli dvd-load SOURCE ...": the items that
// loading the source makes; "clivora-cli convert --dvd SOURCE --title N ...":
// one title converted the way the batch runner converts a loaded title.
#pragma once

#include <string>
#include <vector>

namespace clivora::cli {

// `args` are the words after "dvd-titles". 0 when titles were found, 1 when
// the source holds none, 2 on a usage error or when the plug-in cannot load.
int RunDvdTitlesCommand(const std::vector<std::string>& args);

// `args` are the words after "dvd-load": SOURCE [--main-movie] [--profile
// INDEX] [--json]. Loads the source's titles as the DVD button does and prints
// the items in list order. 0 when titles were found, 1 when the source holds
// none, 2 on a usage error or when the plug-in cannot load.
int RunDvdLoadCommand(const std::vector<std::string>& args);

// `args` are the words after "convert":
//   --profile INDEX --dvd SOURCE --title N [--chapters A-B] [--audio ID]
//   [--subtitle ID] [--deinterlace] [--output DIR]
// N counts from 1 in the plug-in's title order; stream ids are decimal or
// 0x-hexadecimal. 0 when the title was converted, 1 when it could not be,
// 2 on a usage error.
int RunDvdConvertCommand(const std::vector<std::string>& args);

}  // namespace clivora::cli
