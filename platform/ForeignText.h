#pragma once

// The reading of another program's text on X11, from the clipboard or from a
// drop, which takes no more of it than is asked for.

#include <QClipboard>
#include <QString>
#include <optional>

namespace narabio::platform {

// What was read of another program's text.
struct ForeignText {
    // Code units counted: the whole text's, or as many as the reading took
    // before it stopped (at least `enough`).
    qsizetype units = 0;
    // The text's first code units, as many as were to be kept (a surrogate
    // pair that the last of them begins is kept whole).
    QString start;
};

// On X11, reads the text another program holds on the clipboard or the
// selection (mode), asking for it in UTF-8 where the owner offers that, else
// in Latin-1. The text comes in slices of at most 64 KB, whole or in the
// owner's increments, and is counted in UTF-16 code units as it comes; the
// reading stops once `enough` code units are counted, and the owner is told
// that the transfer is over. An owner that has not handed the text over
// within about two seconds counts as holding none, as does an owner that
// offers no text. Qt's own connection to the X server is not used.
// std::nullopt when the program does not run on X11.
std::optional<ForeignText> ReadForeignText(QClipboard::Mode mode, qsizetype enough, qsizetype keep);

// On X11, starts (once) to follow the XDND messages of other programs' drags
// over the program's windows: which types the drag offers, and when it drops.
void StartDropWatch();
// On X11, while the drop of another program's drag is delivered, reads its
// text from the drag's source (the XdndSelection, asked for at the time of the
// drop) as ReadForeignText reads the clipboard's, in the best text form among
// the drag's types. std::nullopt when the program does not run on X11 or no
// drop of another program's drag has been seen.
std::optional<ForeignText> ReadForeignDrop(qsizetype enough, qsizetype keep);

}  // namespace narabio::platform
