/*
 * Registers ordered fallback families for four faces in Qt's application-wide substitution table,
 * which Qt consults when it resolves a font built here by pixel size under the face's original
 * name.
 */
#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace narabio::fonts {

void InstallSubstitutions() {
    struct Face {
        QString family;
        QStringList substitutes;
    };
    // Order within each list is preference: Qt tries the substitutes from first to last.
    const Face faces[] = {
        {kPGothic,
         {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
          QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
          QStringLiteral("Hiragino Kaku Gothic ProN"), QStringLiteral("Meiryo"),
          QStringLiteral("Yu Gothic UI")}},
        {kGothic,
         {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
          QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
          QStringLiteral("TakaoGothic"), QStringLiteral("Osaka-Mono"),
          QStringLiteral("MS Gothic")}},
        {kCourierNew,
         {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier")}},
        {kArial,
         {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Helvetica"),
          QStringLiteral("DejaVu Sans")}},
    };
    for (const Face& face : faces) {
        // The original face wins where the system has it.
        if (QFontDatabase::hasFamily(face.family)) continue;
        // Appends only names not yet listed for the family, so a repeated call adds no duplicates.
        QFont::insertSubstitutions(face.family, face.substitutes);
    }
}

QFont PixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    // Qt rejects a pixel size of zero or less and leaves the font's size unchanged, so 0 or -3
    // becomes 1, while 12 stays 12.
    font.setPixelSize(pixelSize < 1 ? 1 : pixelSize);
    font.setBold(bold);
    font.setItalic(false);
    return font;
}

}  // namespace narabio::fonts
