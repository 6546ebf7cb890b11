// Adding video files to the source list: the open dialog with its
// filters, and turning the chosen files into items with thumbnails.
#pragma once

#include <QImage>
#include <QStringList>
#include <functional>

#include "SkippedFiles.h"
#include "SourceItem.h"

class QWidget;

namespace clivora {

struct OutputProfile;

namespace media {
class FFDecoder;
}

inline constexpr int kThumbnailWidth = 50;
inline constexpr int kThumbnailHeight = 38;

// The eleven filters of the open dialog, each "description (patterns)"; the
// dialog shows only the description.
QStringList VideoFileFilters();
// The entry selected when the dialog opens (1-based): the last, all files.
inline constexpr int kAllFilesFilterIndex = 11;

// Shows the open dialog and returns the chosen paths in the dialog's order;
// empty when cancelled. Tests put a scripted one in place.
using OpenFilesService = std::function<QStringList(QWidget* parent)>;
// The real multi-selection file dialog, opened on `startFolder` when given.
QStringList ShowAddVideosDialog(QWidget* parent, const QString& startFolder = {});

// The thumbnail of the picture that follows the one the decoder is on: fitted
// into a 50×38 box on black, keeping its aspect, with a bell-shaped filter;
// only shrunk, never enlarged. When the picture cannot be copied the result
// is a black picture of the source picture size.
QImage MakeThumbnail(media::FFDecoder& decoder);

// Probes each path in order and appends an item for every usable file that is
// not in the list yet. `between` runs after each file (the window repaints
// there). Every file left out goes into `skipped` with its reason, when given.
// Returns the number of items added.
int AppendVideoFiles(SourceItemList& list, const QStringList& paths, const OutputProfile& profile,
                     int profileIndex, const std::function<void()>& between = {},
                     std::vector<SkippedFile>* skipped = nullptr);

}  // namespace clivora
