// Writes the program icon in the hicolor theme layout:
//   <output dir>/<size>x<size>/apps/<icon name>.png   for every size
//   <output dir>/scalable/apps/<icon name>.svg        the same drawing as vectors
// or, given one FILE.ico, as a Windows icon file that holds every size (each
// as PNG data, as Windows reads them since Vista). Run at build time; the
// install rules and the Windows resource file pick the files up from there.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#if defined(NARABIO_ICON_SVG)
#include <QSvgGenerator>
#endif

#include <cstdint>
#include <cstdio>

#include "ui/Pictures.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

void PutLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The .ico layout: a header, one entry per image, then the images' PNG data.
int WriteIco(const QString& file) {
    QList<QByteArray> pngs;
    for (const int size : kSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!narabio::pictures::ProgramIconImage(size).save(&buffer, "PNG")) {
            std::fprintf(stderr, "icon of size %d: cannot make its PNG data\n", size);
            return 1;
        }
        pngs.append(png);
    }
    QByteArray ico;
    PutLittleEndian(ico, 0, 2);  // reserved
    PutLittleEndian(ico, 1, 2);  // an icon, not a cursor
    PutLittleEndian(ico, static_cast<std::uint32_t>(pngs.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        const int size = kSizes[i];
        ico.append(static_cast<char>(size >= 256 ? 0 : size));  // width, 0 for 256
        ico.append(static_cast<char>(size >= 256 ? 0 : size));  // height
        ico.append('\0');                                       // no palette
        ico.append('\0');                                       // reserved
        PutLittleEndian(ico, 1, 2);                             // colour planes
        PutLittleEndian(ico, 32, 2);                            // bits per pixel
        PutLittleEndian(ico, static_cast<std::uint32_t>(pngs[i].size()), 4);
        PutLittleEndian(ico, offset, 4);
        offset += static_cast<std::uint32_t>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) ico.append(png);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

#if defined(NARABIO_ICON_SVG)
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
#endif

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 2 && QString::fromLocal8Bit(argv[1]).endsWith(QStringLiteral(".ico"))) {
        return WriteIco(QString::fromLocal8Bit(argv[1]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR ICON_NAME | %s FILE.ico\n", argv[0], argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString iconName = QString::fromLocal8Bit(argv[2]);
    for (const int size : kSizes) {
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
#if defined(NARABIO_ICON_SVG)
    const QString dir = QStringLiteral("%1/scalable/apps").arg(outDir);
    const QString file = QStringLiteral("%1/%2.svg").arg(dir, iconName);
    if (!QDir().mkpath(dir) || !WriteSvg(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
#endif
    return 0;
}
