// Build-time generator of the busy animation's frames: writes
// frame_00.png ... into the folder given on the command line; the build then
// joins them into "Load.gif".
#include <QDir>
#include <QImage>
#include <cstdio>

#include "Artwork.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-load-gif <frame folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    constexpr int kFrames = 12;
    for (int i = 0; i < kFrames; ++i) {
        const QString file = dir.filePath(QStringLiteral("frame_%1.png").arg(i, 2, 10, QChar('0')));
        if (!clivora::art::LoadFrame(i, kFrames).save(file)) return 1;
    }
    return 0;
}
