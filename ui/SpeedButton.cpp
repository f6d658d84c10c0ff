#include "ui/SpeedButton.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include "ui/Accessibility.h"

namespace narabio {

namespace {

const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(64, 64, 64);

// Lit top-left and shaded bottom-right when raised, the other way round when
// sunken; the thick form adds a second, darker ring like a classic button.
void DrawBevel(QPainter& p, const QRect& r, bool sunken, bool thick) {
    auto frame = [&p](const QRect& f, const QColor& tl, const QColor& br) {
        p.setPen(tl);
        p.drawLine(f.left(), f.top(), f.right() - 1, f.top());
        p.drawLine(f.left(), f.top(), f.left(), f.bottom() - 1);
        p.setPen(br);
        p.drawLine(f.left(), f.bottom(), f.right(), f.bottom());
        p.drawLine(f.right(), f.top(), f.right(), f.bottom());
    };
    if (!thick) {
        frame(r, sunken ? kShadow : kHighlight, sunken ? kHighlight : kShadow);
    } else if (sunken) {
        frame(r, kShadow, kHighlight);
        frame(r.adjusted(1, 1, -1, -1), kDarkShadow, QColor(0, 0, 0, 0));
    } else {
        frame(r, kHighlight, kDarkShadow);
        frame(r.adjusted(1, 1, -1, -1), QColor(0, 0, 0, 0), kShadow);
    }
}

// The disabled look of a glyph, as classic toolbars draw it: every pixel that is
// neither transparent nor white becomes part of one shape, drawn in the shadow
// colour over a highlight copy one pixel down and to the right. The picture is
// one pixel wider and higher than the glyph (a pixel of the window: as many
// device pixels as the glyph's device pixel ratio, rounded).
QPixmap EmbossedGlyph(const QPixmap& glyph) {
    const QImage src = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(src.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = in[x];
            const bool white = qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255;
            if (qAlpha(c) > 0 && !white) out[x] = 0xff000000u;
        }
    }
    auto tinted = [&shape](const QColor& colour) {
        QImage t = shape;
        QPainter p(&t);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(t.rect(), colour);
        return t;
    };
    const int offset = qMax(1, qRound(glyph.devicePixelRatio()));
    QImage out(src.width() + offset, src.height() + offset, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(offset, offset, tinted(kHighlight));
        p.drawImage(0, 0, tinted(kShadow));
    }
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    return QPixmap::fromImage(out);
}

}  // namespace

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
    accessibility::InstallSpeedButtonInterface();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    setAutoExclusive(false);
}

void SpeedButton::setGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    disabledGlyph_ = glyph.isNull() ? QPixmap() : EmbossedGlyph(glyph);
    updateGeometry();
    update();
}

void SpeedButton::setGlyphSpacing(int pixels) {
    glyphSpacing_ = qMax(pixels, 0);
    updateGeometry();
    update();
}

void SpeedButton::setGroupIndex(int index) {
    groupIndex_ = qMax(index, 0);
    if (groupIndex_ == 0 && isChecked()) setChecked(false);
    setCheckable(groupIndex_ > 0);
    if (isChecked()) releaseOthersInGroup();
}

void SpeedButton::setFlat(bool flat) {
    flat_ = flat;
    update();
}

void SpeedButton::nextCheckState() {
    if (groupIndex_ == 0) return;
    // A click on the down button releases it only when the group allows all up.
    setChecked(allowAllUp_ ? !isChecked() : true);
    if (isChecked()) releaseOthersInGroup();
}

void SpeedButton::checkStateSet() {
    if (isChecked()) releaseOthersInGroup();
}

void SpeedButton::releaseOthersInGroup() {
    QWidget* owner = parentWidget();
    if (owner == nullptr || groupIndex_ == 0) return;
    const auto siblings = owner->findChildren<SpeedButton*>(Qt::FindDirectChildrenOnly);
    for (SpeedButton* b : siblings) {
        if (b != this && b->groupIndex_ == groupIndex_ && b->isChecked()) b->setChecked(false);
    }
}

QEvent::Type SpeedButton::clickRequestType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool SpeedButton::PointerCouldReach(const QWidget* w) {
    // A pointer cannot reach a control behind a modal window either.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool blocked = modal && modal != w->window() && !modal->isAncestorOf(w);
    return w->isEnabled() && w->isVisible() && !blocked;
}

bool SpeedButton::clickable() const { return PointerCouldReach(this); }

void SpeedButton::RequestClickOn(QWidget* w) {
    if (PointerCouldReach(w)) QCoreApplication::postEvent(w, new QEvent(clickRequestType()));
}

void SpeedButton::requestClick() {
    // Asked for behind a message box: dropped, as a click there is, even if
    // the box is closed before the request arrives.
    if (clickable()) QCoreApplication::postEvent(this, new QEvent(clickRequestType()));
}

bool SpeedButton::event(QEvent* e) {
    if (e->type() == clickRequestType()) {
        if (clickable()) click();
        return true;
    }
    switch (e->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(e);
}

QColor SpeedButton::captionColour() const {
    // The caption follows ButtonText; a palette that only sets WindowText
    // (as for labels) is honoured too.
    const QPalette& pal = palette();
    if (!pal.isBrushSet(QPalette::Active, QPalette::ButtonText) &&
        pal.isBrushSet(QPalette::Active, QPalette::WindowText)) {
        return pal.color(QPalette::Active, QPalette::WindowText);
    }
    return pal.color(QPalette::Active, QPalette::ButtonText);
}

QSize SpeedButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int textW = fm.horizontalAdvance(text());
    int w = 0;
    int h = fm.height();
    if (!glyph_.isNull()) {
        const QSize g = glyph_.deviceIndependentSize().toSize();
        w = glyphSpacing_ + g.width() + glyphSpacing_ + textW + glyphSpacing_;
        h = qMax(h, g.height());
    } else {
        w = textW + 2 * glyphSpacing_ + 4;
    }
    return {qMax(w, 16), h + 8};
}

QSize SpeedButton::minimumSizeHint() const { return {8, 8}; }

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    const bool down = pressed || isChecked();
    const bool hot = enabled && underMouse();

    if (isChecked() && !pressed) {
        // A button that stays down shows a lighter face, like a latched key.
        const QColor base = palette().color(QPalette::Window);
        const QColor light((base.red() + 255) / 2, (base.green() + 255) / 2,
                           (base.blue() + 255) / 2);
        p.fillRect(r.adjusted(1, 1, -1, -1), light);
    }
    if (flat_) {
        if (down) {
            DrawBevel(p, r, true, false);
        } else if (hot) {
            DrawBevel(p, r, false, false);
        }
    } else {
        DrawBevel(p, r, down, true);
    }

    const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
    QRect textRect = r;
    int align = Qt::AlignCenter;
    if (!glyph_.isNull()) {
        const QSize g = glyph_.deviceIndependentSize().toSize();
        const QPoint at(glyphSpacing_, (r.height() - g.height()) / 2);
        if (enabled) {
            p.drawPixmap(at + shift, glyph_);
        } else {
            p.drawPixmap(at + shift, disabledGlyph_);
        }
        textRect.setLeft(glyphSpacing_ + g.width() + glyphSpacing_);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    }
    textRect.translate(shift);

    p.setFont(font());
    const QString caption = text();
    if (enabled) {
        p.setPen(captionColour());
        p.drawText(textRect, align | Qt::TextSingleLine, caption);
    } else {
        // Embossed, as classic disabled captions are.
        p.setPen(kHighlight);
        p.drawText(textRect.translated(1, 1), align | Qt::TextSingleLine, caption);
        p.setPen(kShadow);
        p.drawText(textRect, align | Qt::TextSingleLine, caption);
    }
}

}  // namespace narabio
