/*
 * Turns Ctrl key presses and Ctrl wheel turns on a panel into moves along a fixed table of
 * percentages. The event filter picks the move, and zoomIn, zoomOut and reset all end in setIndex,
 * which changes the font and emits zoomed. Sizes are worked out from the saved 100 % font, so
 * repeated zooming gathers no rounding error.
 */
#include "ui/Zoom.h"

#include <QAbstractScrollArea>
#include <QFontInfo>
#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace narabio {

namespace {

constexpr int kNotch = 120;  // a wheel's notch, in eighths of a degree

constexpr std::size_t IndexOf(int percent) {
    for (std::size_t i = 0; i < PanelZoom::kSteps.size(); ++i) {
        if (PanelZoom::kSteps[i] == percent) return i;
    }
    // A percentage missing from the table falls back to the smallest step.
    return 0;
}

enum class KeyAction { None, In, Out, Reset };

KeyAction ActionOf(const QKeyEvent* key) {
    // Ctrl with or without Shift (the plus sign is a shifted key on most
    // layouts); never with Alt or Meta, which belong to other shortcuts.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods != Qt::ControlModifier) return KeyAction::None;
    switch (key->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return KeyAction::In;
        case Qt::Key_Minus:
            return KeyAction::Out;
        case Qt::Key_0:
            return KeyAction::Reset;
        default:
            return KeyAction::None;
    }
}

}  // namespace

PanelZoom::PanelZoom(QAbstractScrollArea* panel)
    : QObject(panel), panel_(panel), index_(IndexOf(kNormal)) {
    setObjectName(QStringLiteral("zoom"));
    // Key presses arrive at the panel itself but wheel events at its viewport, so both are
    // watched.
    panel->installEventFilter(this);
    panel->viewport()->installEventFilter(this);
}

PanelZoom* PanelZoom::of(const QWidget* panel) {
    return panel ? panel->findChild<PanelZoom*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QFont PanelZoom::normalFont() const { return percent() == kNormal ? panel_->font() : normalFont_; }

int PanelZoom::pixelSizeAt(int percent) const {
    const QFont normal = normalFont();
    // pixelSize is -1 for a font set in points; QFontInfo then gives the size in use. For 13
    // pixels, 150 % makes 19.5, rounded to 20.
    const int pixels = normal.pixelSize() > 0 ? normal.pixelSize() : QFontInfo(normal).pixelSize();
    return std::max(1, static_cast<int>(std::lround(pixels * percent / 100.0)));
}

void PanelZoom::zoomIn() { setIndex(std::min(index_ + 1, kSteps.size() - 1)); }

// index_ is unsigned, so it is tested before subtracting; 0 - 1 would wrap to a huge index.
void PanelZoom::zoomOut() { setIndex(index_ > 0 ? index_ - 1 : 0); }

void PanelZoom::reset() { setIndex(IndexOf(kNormal)); }

void PanelZoom::setIndex(std::size_t index) {
    // At either end of the table a further step stops here, without a signal.
    if (index == index_) return;
    // Whatever the panel was given while at 100 % is its own font.
    if (percent() == kNormal) normalFont_ = panel_->font();
    index_ = index;
    QFont font = normalFont_;
    // At 100 % the saved font goes back unchanged, keeping a size given in points.
    if (percent() != kNormal) font.setPixelSize(pixelSizeAt(percent()));
    panel_->setFont(font);
    emit zoomed(percent());
}

bool PanelZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == panel_) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (ActionOf(key)) {
            case KeyAction::In:
                zoomIn();
                break;
            case KeyAction::Out:
                zoomOut();
                break;
            case KeyAction::Reset:
                reset();
                break;
            case KeyAction::None:
                return false;
        }
        key->accept();
        return true;
    }
    if (event->type() == QEvent::Wheel && watched == panel_->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!wheel->modifiers().testFlag(Qt::ControlModifier)) {
            // A plain scroll drops the partial notch, so it cannot add to a later Ctrl turn.
            wheelRemainder_ = 0;
            return false;
        }
        // Away from the user makes the text larger. A fine-grained wheel
        // counts whole notches.
        const QPoint delta = wheel->angleDelta();
        wheelRemainder_ += delta.y() != 0 ? delta.y() : delta.x();
        // Two turns of 80 make 160: one step, with 40 carried over.
        for (; wheelRemainder_ >= kNotch; wheelRemainder_ -= kNotch) zoomIn();
        for (; wheelRemainder_ <= -kNotch; wheelRemainder_ += kNotch) zoomOut();
        wheel->accept();
        return true;
    }
    return false;
}

}  // namespace narabio
