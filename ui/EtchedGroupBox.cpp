/*
 * Paints a group box as a frame of dark and light lines, with the title set into its top edge.
 */
#include "ui/EtchedGroupBox.h"

#include <QPainter>
#include <algorithm>

namespace narabio {

void EtchedGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    // Half the title's height puts the top edge level with the middle of the text: a height of 16
    // starts the frame at 8.
    const int top = fm.height() / 2;
    const QRect r = rect().adjusted(0, top, -1, -1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    const QString text = title();
    if (text.isEmpty()) return;
    const int x = std::max(6, fm.averageCharWidth());
    const QRect textRect(x, 0, fm.horizontalAdvance(text) + 4, fm.height());
    // Blanks the top edge behind the title, so it must follow the lines and precede the text.
    p.fillRect(textRect, palette().color(QPalette::Window));
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, Qt::AlignCenter, text);
}

}  // namespace narabio
