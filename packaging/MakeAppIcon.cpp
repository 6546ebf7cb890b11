// Writes Clivora's application icon for the hicolor theme as
// <folder>/<size>x<size>/io.github.clivora.Clivora.png for each size given.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "AppIcon.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-app-icon FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // One argument fills both places of %1, so 48 gives <folder>/48x48; arg() works on the
        // literal alone, which leaves a percent sign in the folder name untouched.
        const QString dir = folder + QStringLiteral("/%1x%1").arg(size);
        // The order matters: atoi turns text without a number into 0, which stops here before a
        // folder is made.
        if (size <= 0 || !QDir().mkpath(dir) ||
            !clivora::DrawAppIcon(size).save(dir +
                                             QStringLiteral("/io.github.clivora.Clivora.png"))) {
            std::fprintf(stderr, "make-app-icon: cannot write the %s icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
