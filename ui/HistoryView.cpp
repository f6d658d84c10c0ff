#include "ui/HistoryView.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/HistoryViewAccessible.h"

namespace narabio {

HistoryView::HistoryView(QWidget* parent) : QPlainTextEdit(parent) {
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        QAccessible::installFactory(HistoryViewAccessibleFactory);
        factoryInstalled = true;
    }
    // The text edit sets its own range whenever its layout changes; the range
    // is cut back at once so that its end shows the newest whole lines.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { limitRange(); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { showNewest(); });
}

int HistoryView::textBottom(const QTextBlock& block) const {
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return static_cast<int>(blockBoundingRect(block).height());
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    return static_cast<int>(std::ceil(last.y() + last.height()));
}

int HistoryView::newestTopRow() const {
    QTextBlock block = document()->lastBlock();
    QTextBlock first = block;
    // The rows of the newest line go to the bottom; older lines are added
    // above while they fit whole.
    int height = textBottom(block);
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        const int above = static_cast<int>(blockBoundingRect(b).height());
        // The first line of the text stands below the document's margin.
        const int margin =
            b == document()->firstBlock() ? static_cast<int>(document()->documentMargin()) : 0;
        if (height + above + margin > viewport()->height()) break;
        height += above;
        first = b;
    }
    return first.firstLineNumber();
}

void HistoryView::limitRange() {
    if (adjusting_) return;
    adjusting_ = true;
    QScrollBar* bar = verticalScrollBar();
    const int top = newestTopRow();
    if (bar->maximum() != top) bar->setRange(0, top);
    adjusting_ = false;
}

void HistoryView::showNewest() {
    limitRange();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void HistoryView::scrollContentsBy(int dx, int dy) {
    QScrollBar* bar = verticalScrollBar();
    const int row = bar->value();
    const QTextBlock block = document()->findBlockByLineNumber(row);
    if (!adjusting_ && block.isValid() && block.firstLineNumber() != row) {
        // A row inside a wrapped line: on to the whole line in the direction
        // of the move.
        const QTextBlock next = block.next();
        const bool down = row > lastRow_;
        const int to = down && next.isValid() ? next.firstLineNumber() : block.firstLineNumber();
        adjusting_ = true;
        bar->setValue(std::min(to, bar->maximum()));  // scrolls there, through this again
        adjusting_ = false;
        if (bar->value() == row) QPlainTextEdit::scrollContentsBy(dx, dy);
        lastRow_ = bar->value();
        return;
    }
    QPlainTextEdit::scrollContentsBy(dx, dy);
    lastRow_ = row;
}

void HistoryView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    showNewest();
}

void HistoryView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) showNewest();
}

void HistoryView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    showNewest();
}

int HistoryView::firstLineInView() const {
    const QTextBlock first = firstVisibleBlock();
    return first.isValid() ? first.blockNumber() : 0;
}

QRect HistoryView::lineRect(int line) const {
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return {};
    const QRectF geometry = blockBoundingGeometry(block).translated(contentOffset());
    const int top = static_cast<int>(geometry.top());
    return QRect(0, top, viewport()->width(), textBottom(block));
}

QRect HistoryView::characterRect(int position) const {
    if (position < 0 || position >= document()->characterCount()) return {};
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout) return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid()) return {};
    const QPointF origin = blockBoundingGeometry(block).translated(contentOffset()).topLeft();
    const qreal left = line.cursorToX(inBlock);
    // A line break is as wide as a blank; a character is as wide as the step to the next one.
    qreal right =
        inBlock < line.textStart() + line.textLength() ? line.cursorToX(inBlock + 1) : left;
    if (right <= left) right = left + fontMetrics().horizontalAdvance(QLatin1Char(' '));
    return QRectF(origin.x() + left, origin.y() + line.y(), right - left, line.height())
        .toAlignedRect();
}

int HistoryView::wholeLinesInView() const {
    if (document()->isEmpty()) return 0;
    int n = 0;
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        const QRect r = lineRect(b.blockNumber());
        // The first line in view always shows, cut if it alone is too high.
        if (n > 0 && r.bottom() >= viewport()->height()) break;
        ++n;
        if (r.bottom() >= viewport()->height()) break;
    }
    return n;
}

void HistoryView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    // Below the last line that shows whole, the panel stays empty.
    const int first = firstLineInView();
    const int shown = wholeLinesInView();
    if (shown == 0) return;
    const int below = lineRect(first + shown - 1).bottom() + 1;
    if (below >= viewport()->height()) return;
    const QRect rest(0, below, viewport()->width(), viewport()->height() - below);
    // Only where a line was drawn cut: the empty panel below the last line keeps its look.
    if (first + shown >= blockCount()) return;
    QPainter p(viewport());
    p.fillRect(rest, palette().color(QPalette::Base));
    // A scroll (by the wheel, or by the text cursor going up) moves what is
    // drawn and draws only the strip it uncovers, so a line it moved into
    // the bottom edge would stay there cut: that room is drawn once more.
    if (!event->region().contains(rest)) viewport()->update(rest);
}

}  // namespace narabio
