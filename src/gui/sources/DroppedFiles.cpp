/*
 * Sorts dropped paths into video files to add, one DVD source to load, and skipped entries with a
 * reason. A single path is first tested as a DVD; in a drop of several paths, DVDs are skipped and
 * the rest is collected in drop order. Only the contents of folders are filtered by ending.
 */
#include "DroppedFiles.h"

#include <QDir>
#include <QFileInfo>

namespace clivora {

namespace {

// The endings of the open dialog's "All Supported Video Files" entry and of
// the other video entries.
const QStringList& VideoEndings() {
    static const QStringList endings = {
        QStringLiteral("avi"),    QStringLiteral("avm"),  QStringLiteral("avs"),
        QStringLiteral("mpg"),    QStringLiteral("mpeg"), QStringLiteral("m1v"),
        QStringLiteral("mp2"),    QStringLiteral("dat"),  QStringLiteral("wmv"),
        QStringLiteral("wm"),     QStringLiteral("asf"),  QStringLiteral("vob"),
        QStringLiteral("dvr-ms"), QStringLiteral("rm"),   QStringLiteral("rmvb"),
        QStringLiteral("flv"),    QStringLiteral("swf"),  QStringLiteral("mov"),
        QStringLiteral("mp4"),    QStringLiteral("3gp"),  QStringLiteral("mkv"),
        QStringLiteral("ogm"),    QStringLiteral("ts"),   QStringLiteral("tp"),
        QStringLiteral("ifo"),    QStringLiteral("nsv"),  QStringLiteral("m2ts"),
        QStringLiteral("mts")};
    return endings;
}

}  // namespace

bool HasVideoEnding(const QString& name) {
    // suffix() gives the part after the last dot, so "Trip.Part1.MKV" is compared as "MKV" and
    // matches "mkv". A name without a dot gives an empty suffix and fails.
    return VideoEndings().contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

bool IsDvdSource(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile())
        return info.suffix().compare(QStringLiteral("iso"), Qt::CaseInsensitive) == 0;
    if (!info.isDir()) return false;
    if (info.fileName().compare(QStringLiteral("VIDEO_TS"), Qt::CaseInsensitive) == 0) return true;
    const QDir dir(path);
    // The names are compared one by one so that "video_ts" is also found on file systems that
    // distinguish case.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (sub.compare(QStringLiteral("VIDEO_TS"), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Dropping disc.iso alone sets dvdSource. Dropping it with a.avi skips the image and adds a.avi;
// two DVDs together are both skipped.
DroppedSources SortDroppedPaths(const QStringList& paths) {
    DroppedSources result;
    if (paths.size() == 1 && IsDvdSource(paths.front())) {
        result.dvdSource = paths.front();
        return result;
    }
    for (const QString& path : paths) {
        if (IsDvdSource(path)) {
            result.skipped.push_back({path, QString::fromLatin1(kSkippedDvd)});
            continue;
        }
        const QFileInfo info(path);
        // A path that does not exist lands here too and is left for probing to reject.
        if (!info.isDir()) {
            result.videoFiles << path;
            continue;
        }
        const QDir dir(path);
        const QFileInfoList files =
            dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        int found = 0;
        for (const QFileInfo& file : files) {
            if (!HasVideoEnding(file.fileName())) continue;
            result.videoFiles << file.absoluteFilePath();
            ++found;
        }
        // An empty folder, or one with videos only in its subfolders, is reported instead of
        // vanishing silently.
        if (found == 0) result.skipped.push_back({path, QString::fromLatin1(kSkippedNoVideos)});
    }
    return result;
}

}  // namespace clivora
