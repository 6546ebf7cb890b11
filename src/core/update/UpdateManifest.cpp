/*
 * Reads the manifest text and turns its entries into paths relative to the program folder.
 * ParseManifest() compares the version line first and goes no further unless it is newer; the
 * download marker then decides whether there is an offer, and a link marker before it makes the
 * offer a page instead of files. Destination lines are stored as they stand and are only judged in
 * DownloadRelativePath(), so a bad one does not make parsing fail.
 */
#include "UpdateManifest.h"

#include <QStringList>

namespace clivora {

namespace {

constexpr int kMarkerLength = 8;
const QString kDownloadMarker = QStringLiteral("<download>");
const QString kLinkMarker = QStringLiteral("<link>");
const QString kEndMarker = QStringLiteral("<end>");

// Reads a text line by line; a line ends at a line feed, which is not part of it.
class LineReader {
  public:
    explicit LineReader(const QString& text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    QString Next() {
        const qsizetype feed = text_.indexOf(QLatin1Char('\n'), pos_);
        const qsizetype end = feed < 0 ? text_.size() : feed;
        QString line = text_.mid(pos_, end - pos_);
        // With "a", a line feed and "b", the first call returns "a" and moves to 2, the second
        // returns "b" and moves to 3, the end. A line feed at the very end adds no empty line.
        pos_ = feed < 0 ? text_.size() : feed + 1;
        return line;
    }

  private:
    // A reference, not a copy: the text must outlive the reader.
    const QString& text_;
    qsizetype pos_ = 0;
};

// Lines are taken in pairs, address then destination, and the end marker counts only where an
// address is due. A missing last destination becomes empty, which DestinationFolder() reads as the
// program folder.
QList<ManifestFile> ReadFileList(const QString& list) {
    QList<ManifestFile> files;
    LineReader lines(list);
    while (!lines.AtEnd()) {
        const QString address = lines.Next();
        if (address == kEndMarker) break;
        const QString destination = lines.AtEnd() ? QString() : lines.Next();
        files.append({address, destination});
    }
    return files;
}

bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

}  // namespace

// As a decimal number "1.10" equals 1.1 and is lower than "1.9", and "1.2.3" is no number and
// reads 0. White space around the number is ignored.
double VersionNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

UpdateManifest ParseManifest(const QString& text, const QString& localVersion) {
    UpdateManifest manifest;
    const qsizetype firstFeed = text.indexOf(QLatin1Char('\n'));
    const QString versionLine = firstFeed < 0 ? text : text.left(firstFeed);
    if (VersionNumber(versionLine) <= VersionNumber(localVersion)) return manifest;

    const QString rest = firstFeed < 0 ? QString() : text.mid(firstFeed + 1);
    const qsizetype download = rest.indexOf(kDownloadMarker);
    if (download < 0) {
        manifest.kind = UpdateManifest::Kind::NoDownload;
        return manifest;
    }
    const QString message = rest.left(download);
    const qsizetype link = message.indexOf(kLinkMarker);
    if (link >= 0) {
        // The link runs to the message part's last character (the line feed
        // before the marker), which stays at the end of the message.
        const qsizetype linkStart = link + kLinkMarker.size();
        manifest.kind = UpdateManifest::Kind::Link;
        // For "Hi<link>page" and a line feed, 13 characters, linkStart is 8 and the length 13 - 1
        // - 8 = 4, which gives "page"; the message becomes "Hi" and the line feed.
        manifest.link = message.mid(linkStart, message.size() - 1 - linkStart);
        manifest.message = message.left(link) + message.right(1);
        return manifest;
    }
    manifest.kind = UpdateManifest::Kind::Files;
    manifest.message = message;
    // The list starts after the marker and the line feed that follows it.
    manifest.files = ReadFileList(rest.mid(download + kDownloadMarker.size() + 1));
    return manifest;
}

std::optional<QString> DestinationFolder(const QString& destinationLine) {
    QString rest = destinationLine.mid(kMarkerLength);
    if (!rest.isEmpty() && IsSeparator(rest.front())) rest.remove(0, 1);
    if (rest.isEmpty()) return QString();
    // A second separator at the start would make the path absolute.
    if (IsSeparator(rest.front())) return std::nullopt;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    for (const QString& segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A ".." is refused even where it would stay inside, as in "a/..", instead of being
        // resolved.
        if (segment == QLatin1String("..") || segment.contains(QChar(0))) return std::nullopt;
        if (segment != QLatin1String(".")) kept << segment;
    }
    // "\data\.\maps" after the marker gives "data/maps/". When nothing is kept the result is "",
    // since a lone "/" would be an absolute path.
    return kept.isEmpty() ? QString() : kept.join(QLatin1Char('/')) + QLatin1Char('/');
}

std::optional<QString> DownloadFileName(const QString& address) {
    // Without a "/" lastIndexOf() gives -1, so the name is the whole address.
    const QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return std::nullopt;
    }
    return name;
}

std::optional<QString> DownloadRelativePath(const ManifestFile& file) {
    const auto folder = DestinationFolder(file.destination);
    const auto name = DownloadFileName(file.address);
    if (!folder || !name) return std::nullopt;
    // The folder is either empty or ends in "/", so the two can simply be joined.
    return *folder + *name;
}

}  // namespace clivora
