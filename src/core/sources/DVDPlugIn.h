// The binding to the DVD plug-in library Data/libdvddec.so: loading it at
// start-up, counting a source's titles, reading their records and the
// volume label, and opening "opendvd:" addresses for the media engine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "DVDTitle.h"
#include "SourceItem.h"

namespace clivora {

// The text of the programming error of a call while the library is not loaded.
inline constexpr const char* kDvdPlugInNotLoaded = "DVD plug-in library is not loaded.";

// Where the library lies below the program folder.
inline constexpr const char* kDvdPlugInFile = "Data/libdvddec.so";

// Reads an "opendvd:" address (as OpenDvdAddress writes it) back into its
// DVD source and values; false when the text is no such address.
bool ParseOpenDvdAddress(const std::string& address, std::string& source, ItemOpenParams& params);

class DVDPlugIn {
  public:
    DVDPlugIn();
    ~DVDPlugIn();
    DVDPlugIn(const DVDPlugIn&) = delete;
    DVDPlugIn& operator=(const DVDPlugIn&) = delete;

    // Loads Data/libdvddec.so of `programDir`, looks up its entry points and
    // initialises it; from then on the media engine opens "opendvd:"
    // addresses through it. A missing library or entry point, or a refused
    // initialisation, leaves the plug-in not loaded with the library released.
    bool Load(const std::filesystem::path& programDir);
    // The same with the library file named directly.
    bool LoadFile(const std::filesystem::path& library);
    // Releases the library and stops "opendvd:" addresses from opening.
    // Inputs that are open keep what they need until they are closed.
    void Unload();
    bool Loaded() const { return library_ != nullptr; }
    // Why the last load failed; empty after a successful one.
    const std::string& LoadError() const { return loadError_; }

    // Each of these throws std::logic_error(kDvdPlugInNotLoaded) when the
    // plug-in is not loaded.

    // Number of titles of a DVD source (device, mount point, folder, ISO
    // image); 0 or less: no DVD.
    int EnumTitle(const std::string& source);
    // Zeroes `title` and fills it with the record of title `index` of the
    // last enumerated source; false when the plug-in has no record for it.
    bool GetTitle(int index, DvdTitle& title);
    // The volume label of a disc or ISO image; empty for a folder.
    std::string VolumeLabel(const std::string& source);

  private:
    struct Library;
    std::shared_ptr<const Library> library_;
    std::string loadError_;
};

}  // namespace clivora
