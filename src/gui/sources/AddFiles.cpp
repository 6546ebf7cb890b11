#include "AddFiles.h"

#include <QFileDialog>
#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "Decoder.h"
#include "FileProbe.h"
#include "SourceListView.h"

namespace clivora {

QStringList VideoFileFilters() {
    const QString all = QStringLiteral(
        "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;"
        "*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS");
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("AVI *.avi;*.avm;*.avs"), QStringLiteral("*.avi;*.avm;*.avs")},
        {QStringLiteral("MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT"),
         QStringLiteral("*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT")},
        {QStringLiteral("Windows Media *.wmv;*.wm;*.asf"), QStringLiteral("*.wmv;*.wm;*.asf")},
        {QStringLiteral("DVD *.vob"), QStringLiteral("*.vob")},
        {QStringLiteral("MicroSoft TV *.dvr-ms"), QStringLiteral("*.dvr-ms")},
        {QStringLiteral("RealMedia *.rm;*.rmvb"), QStringLiteral("*.rm;*.rmvb")},
        {QStringLiteral("Flash Video *.flv;*.swf"), QStringLiteral("*.flv;*.swf")},
        {QStringLiteral("QuickTime *.mov"), QStringLiteral("*.mov")},
        {QStringLiteral("Other Video Files "
                        "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts"),
         QStringLiteral("*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts")},
        {QStringLiteral("All Supported Video Files  ") + all, all},
        {QStringLiteral("All Files *.*"), QStringLiteral("*.*")},
    };
    QStringList filters;
    for (const auto& [description, patterns] : entries) {
        // Qt reads the patterns from the parentheses, separated by blanks.
        filters << description + QStringLiteral(" (") +
                       QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QStringLiteral(")");
    }
    return filters;
}

QStringList ShowAddVideosDialog(QWidget* parent, const QString& startFolder) {
    QFileDialog dialog(parent);
    if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
    dialog.setObjectName(QStringLiteral("addVideosDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setSizeGripEnabled(true);
    const QStringList filters = VideoFileFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(kAllFilesFilterIndex - 1));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QImage MakeThumbnail(media::FFDecoder& decoder) {
    decoder.DecodeNextPicture();  // the picture after the one at 0.1 s, if any
    const int width = decoder.PictureWidth();
    const int height = decoder.PictureHeight();
    if (width > 0 && height > 0) {
        const double scale =
            std::min({1.0, double(kThumbnailWidth) / width, double(kThumbnailHeight) / height});
        const int w = std::max(1, static_cast<int>(width * scale + 0.5));
        const int h = std::max(1, static_cast<int>(height * scale + 0.5));
        std::vector<std::uint8_t> pixels;
        int stride = 0;
        if (decoder.CopyPictureScaled(w, h, 32, SWS_GAUSS, pixels, stride)) {
            QImage thumbnail(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB32);
            thumbnail.fill(Qt::black);
            const int left = (kThumbnailWidth - w) / 2;
            const int top = (kThumbnailHeight - h) / 2;
            for (int y = 0; y < h; ++y) {
                std::memcpy(thumbnail.scanLine(top + y) + left * 4,
                            pixels.data() + static_cast<std::size_t>(y) * stride,
                            static_cast<std::size_t>(w) * 4);
            }
            return thumbnail;
        }
    }
    QImage black(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

int AppendVideoFiles(SourceItemList& list, const QStringList& paths, const OutputProfile& profile,
                     int profileIndex, const std::function<void()>& between,
                     std::vector<SkippedFile>* skipped) {
    int added = 0;
    media::FFDecoder decoder;
    const auto skip = [skipped](const QString& path, const QString& reason) {
        if (skipped != nullptr) skipped->push_back({path, reason});
    };
    for (const QString& chosen : paths) {
        const std::string path = chosen.toStdString();
        if (ContainsSourceFile(list, path)) {
            skip(chosen, QString::fromLatin1(kSkippedDuplicate));
        } else {
            ProbeResult probe = ProbeFile(decoder, path, profile, profileIndex, list.Count());
            if (probe.Accepted()) {
                probe.Item->Thumbnail = std::make_unique<ListThumbnail>(MakeThumbnail(decoder));
                decoder.Close();
                list.Append(std::move(probe.Item));
                ++added;
            } else {
                skip(chosen, SkipReasonText(probe.SkipReason));
            }
        }
        if (between) between();
    }
    return added;
}

}  // namespace clivora
