#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// The small pictures of the window, all drawn in code. Every picture treats the
// colour of its bottom-left pixel as transparent.
namespace narabio::pictures {

// Button glyph, 12 x 17: a right-pointing triangle (8 x 16) with a white left
// edge, a black lower-right edge and the given fill, on silver.
QPixmap Glyph(const QColor& fill);
// Block arrows, blue outline, light blue fill, on the window colour.
QPixmap ArrowDown();    // 25 x 20
QPixmap ArrowRight();   // 19 x 25
QPixmap DoubleArrow();  // 25 x 21, heads on the left and on the right
// The program's logo, 100 x 40.
QPixmap Logo();
// The program icon at any size (designed for 16 and 32).
QImage ProgramIconImage(int size);
// The icon with its 16 x 16 and 32 x 32 images.
QIcon ProgramIcon();

// Makes every pixel of the colour of the bottom-left pixel transparent.
QImage WithBottomLeftTransparent(const QImage& image);

}  // namespace narabio::pictures
