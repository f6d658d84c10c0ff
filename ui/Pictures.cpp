#include "ui/Pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <functional>

#include "ui/Texts.h"

namespace narabio::pictures {

namespace {

const QColor kWindowColour(208, 208, 255);
const QColor kArrowOutline(0, 0, 255);
const QColor kArrowFill(192, 192, 255);
const QColor kSilver(192, 192, 192);

QPixmap ToPixmap(const QImage& image) {
    return QPixmap::fromImage(WithBottomLeftTransparent(image));
}

// A block arrow given by its shape: pixels inside the shape with a neighbour
// outside (or at the picture's edge) form the outline, the rest is filled.
QImage BlockArrow(int w, int h, const std::function<bool(int, int)>& inside) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kWindowColour);
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside(x, y); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!in(x, y)) continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            img.setPixelColor(x, y, edge ? kArrowOutline : kArrowFill);
        }
    }
    return img;
}

}  // namespace

QImage WithBottomLeftTransparent(const QImage& image) {
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (line[x] == key) line[x] = 0;
        }
    }
    return out;
}

QPixmap Glyph(const QColor& fill) {
    QImage img(12, 17, QImage::Format_RGB32);
    img.fill(kSilver);
    // The triangle takes columns 2..9 and rows 0..15; its tip is at rows 7 and 8.
    const int x0 = 2;
    for (int y = 0; y < 16; ++y) {
        const int reach = y < 8 ? y : 15 - y;  // columns to the right of the left edge
        for (int dx = 0; dx <= reach; ++dx) {
            QColor c = fill;
            if (y >= 8 && dx == reach) {
                c = Qt::black;  // lower-right edge, in shadow
            } else if (dx == 0 || (y < 8 && dx == reach)) {
                c = Qt::white;  // left and upper-right edges, lit
            }
            img.setPixelColor(x0 + dx, y, c);
        }
    }
    return ToPixmap(img);
}

QPixmap ArrowDown() {
    // Shaft columns 8..16 down to row 8, head rows 7..19 with 45-degree sides.
    return ToPixmap(BlockArrow(25, 20, [](int x, int y) {
        const int dx = std::abs(x - 12);
        return (y <= 8 && dx <= 4) || (y >= 7 && dx <= 19 - y);
    }));
}

QPixmap ArrowRight() {
    return ToPixmap(BlockArrow(19, 25, [](int x, int y) {
        const int dy = std::abs(y - 12);
        return (x <= 8 && dy <= 4) || (x >= 6 && dy <= 18 - x);
    }));
}

QPixmap DoubleArrow() {
    return ToPixmap(BlockArrow(25, 21, [](int x, int y) {
        const int dy = std::abs(y - 10);
        const bool left = x <= 8 && dy <= x;
        const bool right = x >= 16 && dy <= 24 - x;
        const bool shaft = x >= 8 && x <= 16 && dy <= 3;
        return left || right || shaft;
    }));
}

namespace {

struct Tile {
    QColor face;
    QChar letter;
};

// Four letter tiles in the manner of a small sliding puzzle: one arrangement.
const Tile kTiles[4] = {{QColor(224, 32, 32), u'A'},
                        {QColor(32, 160, 32), u'B'},
                        {QColor(32, 64, 224), u'C'},
                        {QColor(240, 176, 0), u'D'}};

void DrawTile(QPainter& p, const QRect& r, const Tile& t, int letterPx, bool smooth) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.face);
    p.drawRect(r);
    // bevel: light top-left, dark bottom-right
    p.setPen(t.face.lighter(150));
    p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
    p.setPen(t.face.darker(170));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (letterPx > 0) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(letterPx);
        f.setBold(true);
        if (!smooth) f.setStyleStrategy(QFont::NoAntialias);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r.adjusted(0, 0, 1, 1), Qt::AlignCenter, QString(t.letter));
    }
}

}  // namespace

QPixmap Logo() {
    QImage img(100, 40, QImage::Format_RGB32);
    img.fill(kWindowColour);
    QPainter p(&img);

    // A white card with a thin blue frame.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(112, 112, 208));
    p.setBrush(QColor(252, 252, 255));
    p.drawRoundedRect(QRectF(0.5, 0.5, 99, 39), 6, 6);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Tiles A B / C D on the left.
    const int t = 14;
    const QPoint origin(6, 5);
    for (int i = 0; i < 4; ++i) {
        const QRect r(origin.x() + (i % 2) * (t + 2), origin.y() + (i / 2) * (t + 2), t, t);
        DrawTile(p, r, kTiles[i], 11, true);
    }

    // The name on the right.
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    const QRect textBox(38, 4, 60, 22);
    p.setPen(QColor(48, 48, 160));
    p.drawText(textBox, Qt::AlignCenter, texts::kLogoName);
    // A row of small squares under the name: the counting motif.
    const QColor dots[4] = {kTiles[0].face, kTiles[1].face, kTiles[2].face, kTiles[3].face};
    for (int i = 0; i < 8; ++i) {
        p.fillRect(QRect(44 + i * 6, 28, 4, 4), dots[(i + i / 4) % 4]);
    }
    p.end();
    return ToPixmap(img);
}

QImage ProgramIconImage(int size) {
    size = qMax(size, 4);
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Two by two tiles with a one-pixel dark shadow; the last row and column
    // stay free for the shadow, so the bottom-left pixel stays transparent.
    const int t = (size - 2) / 2;
    const int step = t + 1;
    const int letterPx = t >= 12 ? t * 3 / 4 : 0;
    for (int i = 0; i < 4; ++i) {
        const QRect r((i % 2) * step, (i / 2) * step, t, t);
        p.fillRect(r.translated(1, 1), QColor(0, 0, 128));
        DrawTile(p, r, kTiles[i], letterPx, false);
    }
    p.end();
    return img;
}

QIcon ProgramIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(ProgramIconImage(16)));
    icon.addPixmap(QPixmap::fromImage(ProgramIconImage(32)));
    return icon;
}

}  // namespace narabio::pictures
