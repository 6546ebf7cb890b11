// The output file name of an item: the output folder, the item's base name
// and the extension, with "_(new_N)" added while the name is taken - by a
// file on disk or by an earlier task of the same run - and the base
// shortened when the name would not fit the file system.
#pragma once

#include <set>
#include <stdexcept>
#include <string>

namespace clivora {

// The longest file name (without its folder) the file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// How far the "_(new_N)" search goes before it gives up.
inline constexpr int kMaxNewNumber = 99999;

// No free name was found, or the extension alone does not fit.
class OutputNameError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `base` cut at a character boundary so that base + `tail` fits `limit`
// bytes. A default name's own ending ("_Output_3", "_Title2") stays; what
// goes is taken from before it.
std::string FitBaseName(const std::string& base, const std::string& tail,
                        std::size_t limit = kMaxFileNameBytes);

// folder + base + ext, or the first folder + base + "_(new_N)" + ext that
// neither exists nor is in `taken`. Throws OutputNameError when N would
// pass kMaxNewNumber.
std::string UniqueOutputName(const std::string& folderText, const std::string& base,
                             const std::string& ext, const std::set<std::string>& taken);

// The free name for an output whose name `wanted` was taken when it was
// finished: the same folder, base and extension with the next "_(new_N)"
// (a "_(new_N)" the wanted name already ends in is counted on from). The
// encoder's free-name rule for every run.
std::string NextFreeOutputName(const std::string& wanted, const std::set<std::string>& taken);

// Makes `folder` (and the folders above it) when it does not exist. False
// with a message for the user when it cannot be made or is no folder.
bool MakeOutputFolder(const std::string& folder, std::string& error);

}  // namespace clivora
