// The update manifest "up.txt": the newest version, the message for the user,
// and either a web page to open or a list of files to download, each with the
// folder (relative to the program folder) it belongs in.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace clivora {

// The address of the manifest on the update server.
inline constexpr const char* kManifestPath = "/update/Clivora/up.txt";

// A version text read as a decimal number; a text that is not a number reads 0.
double VersionNumber(const QString& text);

struct ManifestFile {
    QString address;      // where to fetch the file
    QString destination;  // the destination line as it stands in the manifest
};

struct UpdateManifest {
    enum class Kind {
        NotNewer,    // the version is not greater than ours
        NoDownload,  // no "<download>" marker: nothing to offer
        Link,        // a web page to open
        Files,       // files to download
    };
    Kind kind = Kind::NotNewer;
    QString message;  // what the user is asked about
    QString link;     // Kind::Link: the page's address
    QList<ManifestFile> files;
};

// Reads a manifest text against the local version. Lines end with a line feed;
// a carriage return before it stays part of the line.
UpdateManifest ParseManifest(const QString& text, const QString& localVersion);

// The folder a destination line names, relative to the program folder, with
// "/" as separator and a trailing "/" ("" for the program folder itself). The
// first eight characters are a marker that is not examined; "\" and "/" both
// separate folders. Empty when the folder would leave the program folder (a
// ".." segment, an absolute path).
std::optional<QString> DestinationFolder(const QString& destinationLine);

// The file name of a download: the address after its last "/". Empty when the
// name is not a plain file name ("", ".", "..", a "\" or a NUL in it).
std::optional<QString> DownloadFileName(const QString& address);

// Both together: the file's path relative to the program folder.
std::optional<QString> DownloadRelativePath(const ManifestFile& file);

}  // namespace clivora
