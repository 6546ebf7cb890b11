// Removes what the install log names, keeping the log from reaching anything
// but the installation. The log is plain text that anyone able to write the
// program folder can change, so every path in it is checked first:
//  - only paths inside the installation (the folder that holds the log) are
//    touched, and outside it only the exact files the installer writes (the
//    desktop entry, icons, metainfo file, man pages, completion) below the
//    data folder the log records, the clivora-cli link to this installation
//    in the bin folder the log records, and the folders that held them. A
//    recorded folder counts only where an install into this installation's
//    prefix puts its files (see packaging/InstallPlaces.cmake); a log without
//    records reaches nothing outside the installation;
//  - a symbolic link is removed as a link, its target is never emptied, and a
//    path that reaches outside through a linked folder is refused;
//  - folder removal never climbs out of the installation and never removes
//    the home folder, an XDG base folder or a top-level folder.
// A refused or failed entry is skipped; the caller goes on with the next one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zapwell {

// The folders the removal rules depend on.
struct Places {
    std::filesystem::path installation;  // the folder that holds the log
    std::filesystem::path home;          // $HOME
    std::filesystem::path dataHome;      // $XDG_DATA_HOME, by default ~/.local/share
    std::vector<std::filesystem::path> protectedFolders;  // never removed
    // The install's data and bin folders as its log records them.
    std::vector<std::filesystem::path> recordedDataFolders;
    std::vector<std::filesystem::path> recordedBinFolders;

    // The installation folder given, the rest from HOME and the XDG variables.
    static Places FromEnvironment(const std::filesystem::path& installation);
};

// Adds the data and bin folders that the log's lines record.
void AddRecordedFolders(const std::vector<std::string>& logLines, Places& places);

// The per-user desktop entry that lists Clivora among the installed programs.
std::filesystem::path DesktopEntryFile(const Places& places);

class Remover {
  public:
    explicit Remover(Places places);

    // Deletes a file, a link or a special file as it is, never opening it
    // for writing. True when the entry is gone.
    bool RemoveFile(const std::string& path) const;
    // Removes an empty folder of the installation, or one below the recorded
    // data folder that held the installer's files. True when it is gone.
    bool RemoveEmptyFolder(const std::string& path) const;
    // Removes a folder and then each parent it leaves empty, stopping before
    // the first folder outside the installation.
    void RemoveFolderAndEmptyParents(const std::string& path) const;
    // Removes the desktop entry that lists Clivora as installed.
    bool RemoveDesktopEntry() const;

  private:
    std::optional<std::filesystem::path> Resolve(const std::string& path) const;
    bool InsideInstallation(const std::filesystem::path& path) const;
    bool IsInstalledOutside(const std::filesystem::path& path) const;
    bool IsInstallerDataFolder(const std::filesystem::path& folder) const;
    bool IsLinkToInstallation(const std::filesystem::path& path) const;
    void AdmitRecordedFolders();
    bool IsProtected(const std::filesystem::path& folder) const;
    bool RemoveResolvedFile(const std::filesystem::path& path) const;

    Places places_;
    // The recorded folders that fit the installation.
    std::vector<std::filesystem::path> dataFolders_;
    std::vector<std::filesystem::path> binFolders_;
};

}  // namespace zapwell
