#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;

// The small pictures of the window, all drawn in code. Every picture treats the
// colour of its bottom-left pixel as transparent.
//
// Sizes are design sizes, the pictures' own at the window's design scale. A
// picture is drawn for a scale: the window's layout scale (its pixels per inch
// over the design's 110) and the device pixel ratio of its screen. It then
// measures round(design size x layout) in the window's pixels, and its pixels
// are drawn at that size times the device pixel ratio, so that it stays sharp.
// At scale 1 and ratio 1 every picture is exactly its design.
namespace narabio::pictures {

struct Scale {
    double layout = 1.0;  // window pixels per design pixel
    double dpr = 1.0;     // device pixels per window pixel
};

// Button glyph, 12 x 17: a right-pointing triangle (8 x 16) with a white left
// edge, a black lower-right edge and the given fill, on silver.
QPixmap Glyph(const QColor& fill, const Scale& scale = {});
// Block arrows, blue outline, light blue fill, on the window colour.
QPixmap ArrowDown(const Scale& scale = {});    // 25 x 20
QPixmap ArrowRight(const Scale& scale = {});   // 19 x 25
QPixmap DoubleArrow(const Scale& scale = {});  // 25 x 21, heads on the left and on the right
// The program's logo, 100 x 40.
QPixmap Logo(const Scale& scale = {});
// The program icon at any size (designed for 16 and 32).
QImage ProgramIconImage(int size);
// Paints the program icon into the square from (0, 0) to (size, size) of the
// painter: the drawing of ProgramIconImage, with the letters as filled
// outlines when `outlineLetters` is set (for a vector image).
void PaintProgramIcon(QPainter& p, int size, bool outlineLetters);
// The icon with its 16 x 16 and 32 x 32 images.
QIcon ProgramIcon();

// The size in window pixels of a picture of the given design size.
QSize ScaledSize(QSize design, const Scale& scale);

// Makes every pixel of the colour of the bottom-left pixel transparent.
QImage WithBottomLeftTransparent(const QImage& image);

}  // namespace narabio::pictures
