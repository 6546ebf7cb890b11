// What a drop of files and folders on the main window asks for: video files
// to add, or one DVD source (an ISO image or a VIDEO_TS folder) to load.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "SkippedFiles.h"

namespace clivora {

struct DroppedSources {
    QStringList videoFiles;            // in the order dropped; a folder's files sorted by name
    QString dvdSource;                 // set when a DVD was dropped on its own
    std::vector<SkippedFile> skipped;  // DVDs dropped together with other things
};

// Whether a path is a DVD source: a file ending in ".iso", a folder named
// VIDEO_TS, or a folder holding a VIDEO_TS folder.
bool IsDvdSource(const QString& path);
// Whether a file name ends with one of the video endings of the open dialog.
bool HasVideoEnding(const QString& name);

// Sorts the dropped local paths: files are added as they are (adding probes
// and skips what is not a video); a folder adds the video files directly in
// it, not those of its subfolders; a DVD source dropped on its own is loaded.
DroppedSources SortDroppedPaths(const QStringList& paths);

}  // namespace clivora
