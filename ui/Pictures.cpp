#include "ui/Pictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ui/Texts.h"

namespace narabio::pictures {

namespace {

const QColor kWindowColour(208, 208, 255);
const QColor kArrowOutline(0, 0, 255);
const QColor kArrowFill(192, 192, 255);
const QColor kSilver(192, 192, 192);

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The device pixels of a picture of a design size drawn at a scale. Shapes are
// given in design coordinates; a device pixel takes the colour of the shape at
// its centre, so at scale 1 every pixel is the design's own.
struct Canvas {
    Canvas(QSize design, const Scale& scale, const QColor& background) : dpr(scale.dpr) {
        const QSize logical = ScaledSize(design, scale);
        image = QImage(std::max(1, Round(logical.width() * scale.dpr)),
                       std::max(1, Round(logical.height() * scale.dpr)), QImage::Format_RGB32);
        image.fill(background);
        fx = static_cast<double>(image.width()) / design.width();
        fy = static_cast<double>(image.height()) / design.height();
        line = std::max(1, Round(std::min(fx, fy)));
    }
    // The design coordinates of the centre of device pixel (x, y).
    double u(int x) const { return (x + 0.5) / fx; }
    double v(int y) const { return (y + 0.5) / fy; }
    // A design rectangle in device pixels, edges rounded so that neighbours stay flush.
    QRect rect(double left, double top, double width, double height) const {
        const int l = Round(left * fx);
        const int t = Round(top * fy);
        return QRect(l, t, Round((left + width) * fx) - l, Round((top + height) * fy) - t);
    }
    QPixmap pixmap() const {
        QImage out = WithBottomLeftTransparent(image);
        out.setDevicePixelRatio(dpr);
        return QPixmap::fromImage(out);
    }

    QImage image;
    double dpr;
    double fx = 1.0;  // device pixels per design pixel, across
    double fy = 1.0;  // and down
    int line = 1;     // device pixels of a one-pixel line of the design
};

using Shape = std::function<bool(double u, double v)>;

// A block arrow given by its shape: pixels inside the shape with a neighbour
// outside (or beyond the picture's edge) within a line's width form the
// outline, the rest is filled.
QPixmap BlockArrow(QSize design, const Scale& scale, const Shape& shape) {
    Canvas c(design, scale, kWindowColour);
    const int w = c.image.width();
    const int h = c.image.height();
    std::vector<char> inside(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            inside[static_cast<std::size_t>(y) * w + x] = shape(c.u(x), c.v(y));
    }
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && inside[static_cast<std::size_t>(y) * w + x];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!in(x, y)) continue;
            bool edge = false;
            for (int k = 1; k <= c.line && !edge; ++k) {
                edge = !in(x - k, y) || !in(x + k, y) || !in(x, y - k) || !in(x, y + k);
            }
            c.image.setPixelColor(x, y, edge ? kArrowOutline : kArrowFill);
        }
    }
    return c.pixmap();
}

}  // namespace

QSize ScaledSize(QSize design, const Scale& scale) {
    return {std::max(1, Round(design.width() * scale.layout)),
            std::max(1, Round(design.height() * scale.layout))};
}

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

QPixmap Glyph(const QColor& fill, const Scale& scale) {
    Canvas c({12, 17}, scale, kSilver);
    // The triangle's left edge stands at column 2, its rows are 0 to 15, and
    // its tip is at the middle of rows 7 and 8, eight columns to the right.
    const auto inside = [](double u, double v) {
        return u > 2 && v > 0 && v < 16 && u - v < 2.5 && u + v < 18.5;
    };
    const double across = c.line / c.fx;  // an edge's width in design pixels
    for (int y = 0; y < c.image.height(); ++y) {
        for (int x = 0; x < c.image.width(); ++x) {
            const double u = c.u(x);
            const double v = c.v(y);
            if (!inside(u, v)) continue;
            const bool lower = v >= 8;
            const bool rightEdge = !inside(u + across, v);
            QColor colour = fill;
            if (lower && rightEdge) {
                colour = Qt::black;  // lower-right edge, in shadow
            } else if (!inside(u - across, v) || rightEdge) {
                colour = Qt::white;  // left and upper-right edges, lit
            }
            c.image.setPixelColor(x, y, colour);
        }
    }
    return c.pixmap();
}

QPixmap ArrowDown(const Scale& scale) {
    // The shaft nine columns wide down to row 8, the head from row 7 to the
    // tip at row 19 with 45-degree sides.
    return BlockArrow({25, 20}, scale, [](double u, double v) {
        const double du = std::abs(u - 12.5);
        return (v < 9 && du < 4.5) || (v > 7 && du + v < 20);
    });
}

QPixmap ArrowRight(const Scale& scale) {
    return BlockArrow({19, 25}, scale, [](double u, double v) {
        const double dv = std::abs(v - 12.5);
        return (u < 9 && dv < 4.5) || (u > 6 && dv + u < 19);
    });
}

QPixmap DoubleArrow(const Scale& scale) {
    return BlockArrow({25, 21}, scale, [](double u, double v) {
        const double dv = std::abs(v - 10.5);
        const bool left = u < 9 && dv < u;
        const bool right = u > 16 && dv + u < 25;
        const bool shaft = u > 8 && u < 17 && dv < 3.5;
        return left || right || shaft;
    });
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

// A tile with a bevel `line` pixels wide: light top-left, dark bottom-right.
// The letter is drawn as text, or filled as its outline (`outline`), which a
// vector drawing keeps without the font.
void DrawTile(QPainter& p, const QRect& r, const Tile& t, int letterPx, bool smooth, int line,
              bool outline = false) {
    p.fillRect(r, t.face);
    const QColor light = t.face.lighter(150);
    const QColor dark = t.face.darker(170);
    p.fillRect(QRect(r.left(), r.top(), r.width() - line, line), light);
    p.fillRect(QRect(r.left(), r.top(), line, r.height() - line), light);
    p.fillRect(QRect(r.left(), r.top() + r.height() - line, r.width(), line), dark);
    p.fillRect(QRect(r.left() + r.width() - line, r.top(), line, r.height()), dark);
    if (letterPx <= 0) return;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(letterPx);
    f.setBold(true);
    if (!smooth) f.setStyleStrategy(QFont::NoAntialias);
    const QRect box = r.adjusted(0, 0, line, line);
    if (!outline) {
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, QString(t.letter));
        return;
    }
    // Where centred text would stand: its advance across, its line height down.
    const QFontMetricsF m(f);
    const QPointF baseline(box.left() + (box.width() - m.horizontalAdvance(t.letter)) / 2.0,
                           box.top() + (box.height() - m.height()) / 2.0 + m.ascent());
    QPainterPath path;
    path.addText(baseline, f, QString(t.letter));
    p.fillPath(path, Qt::white);
}

}  // namespace

QPixmap Logo(const Scale& scale) {
    Canvas c({100, 40}, scale, kWindowColour);
    QPainter p(&c.image);
    const double f = std::min(c.fx, c.fy);

    // A white card with a thin blue frame.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(112, 112, 208), c.line));
    p.setBrush(QColor(252, 252, 255));
    const double half = c.line / 2.0;
    p.drawRoundedRect(QRectF(half, half, c.image.width() - c.line, c.image.height() - c.line),
                      6 * f, 6 * f);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Tiles A B / C D on the left.
    const int t = 14;
    for (int i = 0; i < 4; ++i) {
        const QRect r = c.rect(6 + (i % 2) * (t + 2), 5 + (i / 2) * (t + 2), t, t);
        DrawTile(p, r, kTiles[i], Round(11 * c.fy), true, c.line);
    }

    // The name on the right.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(Round(15 * c.fy));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(48, 48, 160));
    p.drawText(c.rect(38, 4, 60, 22), Qt::AlignCenter, texts::kLogoName);
    // A row of small squares under the name: the counting motif.
    const QColor dots[4] = {kTiles[0].face, kTiles[1].face, kTiles[2].face, kTiles[3].face};
    for (int i = 0; i < 8; ++i) {
        p.fillRect(c.rect(44 + i * 6, 28, 4, 4), dots[(i + i / 4) % 4]);
    }
    p.end();
    return c.pixmap();
}

void PaintProgramIcon(QPainter& p, int size, bool outlineLetters) {
    p.setRenderHint(QPainter::Antialiasing, false);
    // Two by two tiles with a one-pixel dark shadow; the last row and column
    // stay free for the shadow, so the bottom-left pixel stays transparent.
    const int t = (size - 2) / 2;
    const int step = t + 1;
    const int letterPx = t >= 12 ? t * 3 / 4 : 0;
    for (int i = 0; i < 4; ++i) {
        const QRect r((i % 2) * step, (i / 2) * step, t, t);
        p.fillRect(r.translated(1, 1), QColor(0, 0, 128));
        DrawTile(p, r, kTiles[i], letterPx, false, 1, outlineLetters);
    }
}

QImage ProgramIconImage(int size) {
    size = qMax(size, 4);
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    PaintProgramIcon(p, size, false);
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
