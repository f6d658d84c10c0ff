#pragma once

// The font faces the window is designed with, and the substitutes used where
// the system lacks them.

#include <QFont>
#include <QString>

namespace narabio::fonts {

// Proportional and fixed-pitch Japanese Gothic, and the two Latin faces.
inline const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kCourierNew = QStringLiteral("Courier New");
inline const QString kArial = QStringLiteral("Arial");

// Registers substitutes for the four faces that the system does not have.
// Call once after the application object exists and before any window.
void InstallSubstitutions();

// A font of the given face, pixel size and weight.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);

}  // namespace narabio::fonts
