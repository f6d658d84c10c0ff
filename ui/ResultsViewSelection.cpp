/*
 * Keeps the selection as two positions, the anchor where it began and the caret where it ends,
 * either of which may come first. Keys, mouse and the drag timer work out a target and pass it to
 * moveCaret, while setSelection and selectAll set both ends. These routes end in caretChanged,
 * which repaints and reports the caret, and then in notifySelection, which needs the old pair
 * saved before the change. goalX_ holds the x that vertical moves aim for, or -1 when there is
 * none.
 */
#include "ui/ResultsView.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "ui/ResultsViewAccessible.h"

// The results panel's selection and caret, and the keys and the mouse that
// move them.

namespace narabio {

// --- selection --------------------------------------------------------------

ResultsView::Position ResultsView::documentEnd() const {
    if (lineCount() == 0) return {};
    return {lineCount() - 1, lineLength(lineCount() - 1)};
}

ResultsView::Position ResultsView::clamp(Position pos) const {
    if (lineCount() == 0) return {};
    pos.line = std::clamp<qint64>(pos.line, 0, lineCount() - 1);
    // The line is clamped first since its length bounds the column. A column equal to the length
    // is valid: the caret after the last character.
    pos.column = std::clamp(pos.column, 0, lineLength(pos.line));
    return pos;
}

void ResultsView::setSelection(Position anchor, Position caret) {
    const Position oldAnchor = anchor_;
    const Position oldCaret = caret_;
    anchor_ = clamp(anchor);
    caret_ = clamp(caret);
    goalX_ = -1;
    caretChanged(true);
    notifySelection(oldAnchor, oldCaret);
}

void ResultsView::selectAll() {
    const Position oldAnchor = anchor_;
    const Position oldCaret = caret_;
    anchor_ = {};
    caret_ = documentEnd();
    goalX_ = -1;
    caretChanged(false);  // the view stays where it is
    notifySelection(oldAnchor, oldCaret);
}

quint64 ResultsView::selectedTextLength() const {
    if (!hasSelection()) return 0;
    const Position s = std::min(anchor_, caret_);
    const Position e = std::max(anchor_, caret_);
    if (s.line == e.line) return static_cast<quint64>(e.column - s.column);
    quint64 n = static_cast<quint64>(lineLength(s.line) - s.column) + 2;
    const auto words = list_.words();
    for (qint64 line = s.line + 1; line < e.line; ++line) {
        n += static_cast<quint64>(EntryLength(words[static_cast<std::size_t>(line)])) + 2;
    }
    return n + static_cast<quint64>(e.column);
}

QString ResultsView::selectedText() const {
    QString out;
    if (!hasSelection()) return out;
    const Position s = std::min(anchor_, caret_);
    const Position e = std::max(anchor_, caret_);
    const quint64 total = selectedTextLength();
    if (total > static_cast<quint64>(INT_MAX)) return out;  // more than one string can hold
    out.reserve(static_cast<qsizetype>(total));
    QChar buf[kMaxEntryLength];
    for (qint64 line = s.line; line <= e.line; ++line) {
        const int len = decode(line, buf);
        const int c0 = line == s.line ? s.column : 0;
        const int c1 = line == e.line ? e.column : len;
        if (c1 > c0) out.append(buf + c0, c1 - c0);
        if (line < e.line) out.append(QStringLiteral("\r\n"));
    }
    return out;
}

void ResultsView::notifySelection(Position oldAnchor, Position oldCaret) {
    const bool had = oldAnchor != oldCaret;
    const bool has = hasSelection();
    if (!had && !has) return;
    // The same range with anchor and caret swapped is no change, as neither the selected text nor
    // the reported offsets differ.
    if (had && has && std::min(oldAnchor, oldCaret) == std::min(anchor_, caret_) &&
        std::max(oldAnchor, oldCaret) == std::max(anchor_, caret_)) {
        return;
    }
    // NotifyAccessible makes this test too, but offsetOf may first have to build the text map over
    // the whole list, which is spared when nobody listens.
    if (QAccessible::isActive()) {
        auto clampInt = [](quint64 v) {
            return static_cast<int>(std::min<quint64>(v, static_cast<quint64>(INT_MAX)));
        };
        const int a = has ? clampInt(offsetOf(std::min(anchor_, caret_))) : 0;
        const int b = has ? clampInt(offsetOf(std::max(anchor_, caret_))) : 0;
        NotifyAccessible(QAccessibleTextSelectionEvent(this, a, b));
    }
    emit selectionChanged();
}

void ResultsView::caretChanged(bool ensureVisible) {
    if (ensureVisible && lineCount() > 0) {
        ensureLineVisible(caret_.line);
        QScrollBar* h = horizontalScrollBar();
        // cx is relative to the viewport, so scrolling adds to the present value. At width 300, a
        // caret at 310 scrolls by 12 plus the margin and, where the bar's range allows, ends up at
        // 298 less the margin.
        const int cx = columnX(caret_.line, caret_.column);
        if (cx < 0) {
            h->setValue(h->value() + cx - kMarginX);
        } else if (cx >= viewport()->width() - 1) {
            h->setValue(h->value() + cx - viewport()->width() + 2 + kMarginX);
        }
    }
    restartBlink();
    viewport()->update();
    if (QAccessible::isActive()) {
        NotifyAccessible(QAccessibleTextCursorEvent(
            this, static_cast<int>(std::min<quint64>(offsetOf(caret_), INT_MAX))));
    }
    emit caretMoved();
}

void ResultsView::moveCaret(Position pos, bool extend) {
    const Position oldAnchor = anchor_;
    const Position oldCaret = caret_;
    caret_ = clamp(pos);
    // Without extending, the anchor follows the caret and any selection ends.
    if (!extend) anchor_ = caret_;
    caretChanged(true);
    notifySelection(oldAnchor, oldCaret);
}

// --- keyboard and mouse ----------------------------------------------------

void ResultsView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const int key = event->key();

    // Select all and copy come before the empty-list test, so they are consumed even when there
    // are no lines; the other keys are then ignored and go on to the parent.
    if (event->matches(QKeySequence::SelectAll) || (ctrl && !shift && key == Qt::Key_A)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy) ||
        (ctrl && !shift && (key == Qt::Key_C || key == Qt::Key_Insert))) {
        emit copyRequested();
        return;
    }
    if (lineCount() == 0) {
        event->ignore();
        return;
    }

    const Position s = std::min(anchor_, caret_);
    const Position e = std::max(anchor_, caret_);
    Position to = caret_;
    bool vertical = false;
    switch (key) {
        case Qt::Key_Left:
            // Without Shift, an arrow on a selection only collapses it to the end on that side,
            // with no further step.
            if (!shift && hasSelection()) {
                to = s;
            } else if (ctrl) {
                to = caret_.column > 0 ? Position{caret_.line, 0}
                                       : Position{std::max<qint64>(0, caret_.line - 1), 0};
            } else if (caret_.column > 0) {
                to.column = caret_.column - 1;
            } else if (caret_.line > 0) {
                to = {caret_.line - 1, lineLength(caret_.line - 1)};
            }
            break;
        case Qt::Key_Right:
            if (!shift && hasSelection()) {
                to = e;
            } else if (caret_.column < lineLength(caret_.line)) {
                to.column = ctrl ? lineLength(caret_.line) : caret_.column + 1;
            } else if (caret_.line + 1 < lineCount()) {
                to = {caret_.line + 1, 0};
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            vertical = true;
            const qint64 page = linesPerPage();
            qint64 delta = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
            if (key == Qt::Key_PageUp) delta = -page;
            if (key == Qt::Key_PageDown) delta = page;
            const qint64 line = std::clamp<qint64>(caret_.line + delta, 0, lineCount() - 1);
            // The goal is fixed at the first vertical move, in content coordinates, so later moves
            // past shorter lines or after sideways scrolling aim for the same x: a caret at 40
            // with the bar at 100 gives 140.
            if (goalX_ < 0)
                goalX_ = columnX(caret_.line, caret_.column) + horizontalScrollBar()->value();
            // Scrolling by the same number of lines keeps the caret on its row of the viewport
            // while there is room.
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) setTopLine(topLine_ + delta);
            to = {line, columnAt(line, goalX_ - horizontalScrollBar()->value())};
            break;
        }
        case Qt::Key_Home:
            to = ctrl ? Position{} : Position{caret_.line, 0};
            break;
        case Qt::Key_End:
            to = ctrl ? documentEnd() : Position{caret_.line, lineLength(caret_.line)};
            break;
        default:
            event->ignore();
            return;
    }
    // Vertical moves carry the goal over to the next key; any other move drops it. It is saved
    // first because a slot run from moveCaret's signals could reset it through setSelection.
    const int keepGoal = goalX_;
    moveCaret(to, shift);
    goalX_ = vertical ? keepGoal : -1;
}

void ResultsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    goalX_ = -1;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    moveCaret(positionAt(event->position().toPoint()), shift);
    dragging_ = true;
    dragPoint_ = event->position().toPoint();
}

void ResultsView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    dragPoint_ = event->position().toPoint();
    moveCaret(positionAt(dragPoint_), true);
    // Only leaving at the top or bottom starts the timer: a pointer held still out there sends no
    // more moves, yet the selection has to go on growing.
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (outside && !autoScroll_.isActive()) {
        autoScroll_.start(50, this);
    } else if (!outside) {
        autoScroll_.stop();
    }
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        autoScroll_.stop();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ResultsView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lineCount() == 0) return;
    // An entry is one word: a double click selects the line.
    const Position at = positionAt(event->position().toPoint());
    setSelection({at.line, 0}, {at.line, lineLength(at.line)});
    // The button is still down; with dragging_ off, moves until its release do not change the line
    // selection.
    dragging_ = false;
}

void ResultsView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId()) {
        if (!dragging_) {
            autoScroll_.stop();
            return;
        }
        const int lh = lineHeight();
        Position at = positionAt(dragPoint_);
        if (dragPoint_.y() < 0) {
            // The further out the pointer, the faster the scroll: 45 pixels above with lines of 20
            // gives 1 + 45 / 20 = 3 lines a tick. The caret is then taken from the edge row, after
            // scrolling, as other lines lie there now.
            setTopLine(topLine_ - 1 - (-dragPoint_.y()) / lh);
            at = positionAt({dragPoint_.x(), 0});
        } else if (dragPoint_.y() >= viewport()->height()) {
            setTopLine(topLine_ + 1 + (dragPoint_.y() - viewport()->height()) / lh);
            at = positionAt({dragPoint_.x(), viewport()->height() - 1});
        }
        moveCaret(at, true);
        return;
    }
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        viewport()->update();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void ResultsView::restartBlink() {
    caretOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a full on and off cycle, so each phase lasts half: 1000 ms gives 500.
    // Below 2 the half would be 0, and the caret stays steady instead.
    if (hasFocus() && flash >= 2) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

void ResultsView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void ResultsView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    // Losing the focus ends a drag as well, so neither later mouse moves nor the scroll timer go
    // on extending the selection.
    dragging_ = false;
    autoScroll_.stop();
    viewport()->update();
}

}  // namespace narabio
