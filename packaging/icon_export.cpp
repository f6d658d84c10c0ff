// Writes the program icon in the hicolor theme layout:
//   <output dir>/<size>x<size>/apps/<icon name>.png   for every size
//   <output dir>/scalable/apps/<icon name>.svg        the same drawing as vectors
// Run at build time; the install rules pick the files up from there.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <cstdio>

#include "ui/Pictures.h"

namespace {

// The scalable icon's canvas, and the free margin on each side that the
// icon guidelines ask for (1/16 of the canvas): the tiles fill the rest.
constexpr int kCanvas = 256;
constexpr int kMargin = 16;

bool WriteSvg(const QString& file) {
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kCanvas, kCanvas));
    svg.setViewBox(QRect(0, 0, kCanvas, kCanvas));
    svg.setTitle(QStringLiteral("ナラビオ"));
    svg.setDescription(QStringLiteral("Four letter tiles, A B C D"));
    QPainter p(&svg);
    p.translate(kMargin, kMargin);
    narabio::pictures::PaintProgramIcon(p, kCanvas - 2 * kMargin, true);
    if (!p.end()) return false;
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(buffer.data()) == buffer.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR ICON_NAME\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString iconName = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image = narabio::pictures::ProgramIconImage(size);
        if (image.isNull() || image.width() != size || image.height() != size) {
            std::fprintf(stderr, "icon of size %d: got a %dx%d image\n", size, image.width(),
                         image.height());
            return 1;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, iconName);
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString dir = QStringLiteral("%1/scalable/apps").arg(outDir);
    const QString file = QStringLiteral("%1/%2.svg").arg(dir, iconName);
    if (!QDir().mkpath(dir) || !WriteSvg(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
