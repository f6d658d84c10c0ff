/*
 * Shows an entry list as centred, selectable lines of text, decoding each line on demand. A new
 * list drops what was derived from the old one; then widths are measured, the gutter laid out and
 * the scroll bars set last, as their ranges depend on both. The geometry methods turn lines and
 * columns into viewport pixels and back. For vertical scrolling topLine_ is the reference, in 64
 * bits, and the bar mirrors it, scaled when an int is too small. maxLineWidth_ starts as an
 * estimate, and painting raises it when a wider line turns up.
 */
#include "ui/ResultsView.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "ui/ResultsViewAccessible.h"

namespace narabio {

namespace {

constexpr int kSampleLines = 256;  // lines measured at each end by setList

}  // namespace

ResultsView::ResultsView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Shared by all panels, so the accessibility factory is installed with the first one and not
    // again.
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        QAccessible::installFactory(ResultsViewAccessibleFactory);
        factoryInstalled = true;
    }
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    updateScrollBars();
}

ResultsView::~ResultsView() = default;

void ResultsView::setList(const EntryList& list) {
    // Taken before the reset, because notifySelection at the end needs the places that held in the
    // old list.
    const Position oldAnchor = anchor_;
    const Position oldCaret = caret_;
    list_ = list;
    // The offsets in the map belong to the old list; an invalid map makes the next query work them
    // out anew.
    textMap_ = TextMap{};
    anchor_ = caret_ = Position{};
    goalX_ = -1;
    topLine_ = 0;
    horizontalScrollBar()->setValue(0);
    sampleWidths();
    layoutGutter();
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QString inserted;
        if (list_.size() <= kSmallText / (kMaxEntryLength + 1)) {  // no scan of a big list
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this);
            if (QAccessibleTextInterface* t = iface ? iface->textInterface() : nullptr) {
                inserted = t->text(0, t->characterCount());
            }
        }
        // For a big list the event still goes out, with an empty inserted text.
        NotifyAccessible(QAccessibleTextUpdateEvent(this, 0, QString(), inserted));
    }
    notifySelection(oldAnchor, oldCaret);
}

// The empty list keeps the current alphabet.
void ResultsView::clear() { setList(EntryList(list_.alphabetPtr())); }

// The buffer must have room for kMaxEntryLength units. A line out of range writes nothing and
// gives 0, so lineText returns an empty string for it.
int ResultsView::decode(qint64 line, QChar* out) const {
    if (line < 0 || line >= lineCount()) return 0;
    const EntryWord w = list_.word(static_cast<std::size_t>(line));
    const Alphabet& a = list_.alphabet();
    int n = 0;
    ForEachUnit(a, w, [out, &n](char16_t u) { out[n++] = QChar(u); });
    return n;
}

QString ResultsView::lineText(qint64 line) const {
    QChar buf[kMaxEntryLength];
    const int n = decode(line, buf);
    return QString(buf, n);
}

int ResultsView::lineLength(qint64 line) const {
    if (line < 0 || line >= lineCount()) return 0;
    return EntryLength(list_.word(static_cast<std::size_t>(line)));
}

void ResultsView::setTextColor(const QColor& c) {
    textColour_ = c;
    viewport()->update();
}

// --- geometry ---------------------------------------------------------------

int ResultsView::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Counts whole lines only: a height of 100 with lines of 16 gives 96 / 16 = 6. The minimum of 1
// matters when the panel is lower than one line: with 0, ensureLineVisible would scroll to the
// line after the wanted one.
qint64 ResultsView::linesPerPage() const {
    return std::max<qint64>(1, (viewport()->height() - 2 * kMarginY) / lineHeight());
}

qint64 ResultsView::maxTopLine() const { return std::max<qint64>(0, lineCount() - linesPerPage()); }

int ResultsView::lineWidth(qint64 line) const {
    return fontMetrics().horizontalAdvance(lineText(line));
}

int ResultsView::contentWidth() const {
    // Room for the caret after the widest line.
    return std::max(maxLineWidth_ + 2, viewport()->width() - 2 * kMarginX);
}

// With a viewport 204 wide and a widest line of 100, the content is 200 wide, so that line starts
// at 2 + (200 - 100) / 2 = 52, less the horizontal scroll.
int ResultsView::lineLeft(qint64 line) const {
    return kMarginX + (contentWidth() - lineWidth(line)) / 2 - horizontalScrollBar()->value();
}

int ResultsView::columnX(qint64 line, int column) const {
    const QString text = lineText(line);
    return lineLeft(line) + fontMetrics().horizontalAdvance(text.left(column));
}

// Returns the first column whose character has its middle to the right of x, so a click on the
// right half of a character lands after it. Prefixes are measured as in columnX, which keeps the
// two in step. Past the last middle it gives the line's length.
int ResultsView::columnAt(qint64 line, int x) const {
    const QString text = lineText(line);
    const QFontMetrics fm = fontMetrics();
    const int left = lineLeft(line);
    for (int c = 0; c < text.size(); ++c) {
        const int from = left + fm.horizontalAdvance(text.left(c));
        const int to = left + fm.horizontalAdvance(text.left(c + 1));
        if (x < (from + to) / 2) return c;
    }
    return static_cast<int>(text.size());
}

void ResultsView::sampleWidths() {
    // Entries of one list nearly always have one length; measuring both ends is
    // enough to size the horizontal range, and painting widens it if needed.
    maxLineWidth_ = 0;
    const qint64 n = lineCount();
    const QFontMetrics fm = fontMetrics();
    auto measure = [&](qint64 line) {
        maxLineWidth_ = std::max(maxLineWidth_, fm.horizontalAdvance(lineText(line)));
    };
    for (qint64 i = 0; i < std::min<qint64>(n, kSampleLines); ++i) measure(i);
    // Starting no earlier than kSampleLines keeps short lists from being measured twice: 300 lines
    // give 0 to 255 above and 256 to 299 here, 1000 lines give 744 to 999.
    for (qint64 i = std::max<qint64>(kSampleLines, n - kSampleLines); i < n; ++i) measure(i);
}

int ResultsView::barValueFor(qint64 line) const {
    const qint64 maxTop = maxTopLine();
    if (maxTop <= INT_MAX) return static_cast<int>(line);
    // More lines than the bar can count: the bar moves in proportion.
    return static_cast<int>(static_cast<long double>(line) * INT_MAX / maxTop);
}

// The inverse of barValueFor, but when scaled it is not exact: several lines share one bar value,
// and the way back gives just one of them.
qint64 ResultsView::lineForBarValue(int value) const {
    const qint64 maxTop = maxTopLine();
    if (maxTop <= INT_MAX) return value;
    return static_cast<qint64>(static_cast<long double>(value) * maxTop / INT_MAX);
}

void ResultsView::updateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    const qint64 maxTop = maxTopLine();
    topLine_ = std::clamp<qint64>(topLine_, 0, maxTop);
    // Without this, a value changed by the new range would come back through scrollContentsBy and
    // could overwrite topLine_ before the bar is set from it.
    const QSignalBlocker block(v);
    v->setSingleStep(1);
    v->setPageStep(static_cast<int>(std::min<qint64>(linesPerPage(), INT_MAX)));
    v->setRange(0, barValueFor(maxTop));
    v->setValue(barValueFor(topLine_));

    QScrollBar* h = horizontalScrollBar();
    // Counts the same 2 pixels for the caret as contentWidth. A widest line of 300 in a viewport
    // of 200 gives 300 + 2 + 4 - 200 = 106.
    const int range = std::max(0, maxLineWidth_ + 2 + 2 * kMarginX - viewport()->width());
    h->setRange(0, range);
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

void ResultsView::setTopLine(qint64 line) {
    const qint64 t = std::clamp<qint64>(line, 0, maxTopLine());
    if (t == topLine_) return;
    topLine_ = t;
    updateScrollBars();
    viewport()->update();
}

void ResultsView::scrollToLine(qint64 line) { setTopLine(line); }

void ResultsView::ensureLineVisible(qint64 line) {
    if (line < topLine_) {
        setTopLine(line);
    } else if (line >= topLine_ + linesPerPage()) {
        setTopLine(line - linesPerPage() + 1);
    }
}

void ResultsView::scrollContentsBy(int, int) {
    // The bar moved (wheel, drag, keys of the bar): follow it unless it still
    // shows the current top line.
    const int value = verticalScrollBar()->value();
    if (value != barValueFor(topLine_))
        topLine_ = std::clamp<qint64>(lineForBarValue(value), 0, maxTopLine());
    viewport()->update();
}

ResultsView::Position ResultsView::positionAt(const QPoint& p) const {
    if (lineCount() == 0) return {};
    const int y = p.y() - kMarginY;
    // Rounds down above the first row as well: with lines of 16, y from -16 to -1 gives row -1,
    // where plain division would give 0 for -15 to -1. A point above the viewport thus reaches the
    // lines before topLine_.
    const qint64 row = y >= 0 ? y / lineHeight() : -1 - (-y - 1) / lineHeight();
    const qint64 line = std::clamp<qint64>(topLine_ + row, 0, lineCount() - 1);
    return {line, columnAt(line, p.x())};
}

QRect ResultsView::characterRect(Position pos) const {
    pos = clamp(pos);
    const int x = columnX(pos.line, pos.column);
    const QString text = lineText(pos.line);
    // At the end of a line there is no character to measure, so the cell gets an average width.
    const int w = pos.column < text.size() ? fontMetrics().horizontalAdvance(text.at(pos.column))
                                           : fontMetrics().averageCharWidth();
    const qint64 row = pos.line - topLine_;
    const qint64 y = kMarginY + row * lineHeight();
    // A line far from the view can have a y beyond int. Half the range leaves room for adding the
    // height to it.
    return QRect(x, static_cast<int>(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2)), w,
                 lineHeight());
}

int ResultsView::widthToShow(const QString& text) const {
    // The bar's width counts even while it is hidden, since it may appear when needed; only a
    // policy of always off leaves it out.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : verticalScrollBar()->sizeHint().width();
    // The line, the room for the caret after it and the margins, as updateScrollBars counts.
    return 2 * frameWidth() + bar + gutterWidth() + fontMetrics().horizontalAdvance(text) + 2 +
           2 * kMarginX;
}

// --- painting ---------------------------------------------------------------

void ResultsView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    const qint64 n = lineCount();
    // The gutter follows every scroll and change of the lines.
    if (lineNumbersVisible()) gutter_->update();
    if (n == 0) {
        if (hasFocus() && caretOn_)
            p.fillRect(QRect(contentWidth() / 2 + kMarginX, kMarginY, 1, lineHeight()),
                       textColour_);
        return;
    }
    const QFontMetrics fm = fontMetrics();
    const int lh = lineHeight();
    const qint64 first = topLine_;
    // Includes the line cut off at the bottom: at height 100 with lines of 16, row 6 starts at 98
    // and shows in part. The range can run one row past the edge, which is clipped.
    const qint64 last = std::min(n - 1, topLine_ + (viewport()->height() - kMarginY) / lh + 1);
    // Positions compare by line, then column, so this holds also when the caret stands before the
    // anchor.
    const Position s = std::min(anchor_, caret_);
    const Position e = std::max(anchor_, caret_);
    const bool selecting = hasSelection();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    bool widened = false;

    p.setFont(font());
    QChar buf[kMaxEntryLength];
    for (qint64 line = first; line <= last; ++line) {
        const int len = decode(line, buf);
        const QString text(buf, len);
        const int w = fm.horizontalAdvance(text);
        // Raised before x is worked out, so this line is centred in the new width while lines
        // already drawn used the old one; the repaint queued below lines them up.
        if (w > maxLineWidth_) {
            maxLineWidth_ = w;
            widened = true;
        }
        const int x = kMarginX + (contentWidth() - w) / 2 - horizontalScrollBar()->value();
        const int y = kMarginY + static_cast<int>(line - first) * lh;
        const int baseline = y + fm.leading() / 2 + fm.ascent();
        p.setPen(textColour_);
        p.drawText(QPoint(x, baseline), text);

        if (selecting && line >= s.line && line <= e.line) {
            const int c0 = line == s.line ? std::min(s.column, len) : 0;
            const int c1 = line == e.line ? std::min(e.column, len) : len;
            const int x0 = x + fm.horizontalAdvance(text.left(c0));
            int x1 = x + fm.horizontalAdvance(text.left(c1));
            if (line < e.line) x1 += fm.horizontalAdvance(QLatin1Char(' '));  // the line break
            if (x1 > x0) {
                const QRect sel(x0, y, x1 - x0, lh);
                p.save();
                // The whole line is drawn again from the same origin and clipped, so the selected
                // glyphs fall exactly on the ones beneath.
                p.setClipRect(sel);
                p.fillRect(sel, pal.color(group, QPalette::Highlight));
                p.setPen(pal.color(group, QPalette::HighlightedText));
                p.drawText(QPoint(x, baseline), text);
                p.restore();
            }
        }
    }

    if (hasFocus() && caretOn_ && !selecting && caret_.line >= first && caret_.line <= last) {
        const int cx = columnX(caret_.line, caret_.column);
        const int cy = kMarginY + static_cast<int>(caret_.line - first) * lh;
        p.fillRect(QRect(cx, cy, 1, lh), textColour_);
    }

    if (widened) {
        // Queued because changing the bars can alter the layout, which must not happen during
        // painting. Widths only grow here, so the repaints come to an end.
        QMetaObject::invokeMethod(
            this,
            [this] {
                updateScrollBars();
                viewport()->update();
            },
            Qt::QueuedConnection);
    }
}

void ResultsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutGutter();
    updateScrollBars();
}

void ResultsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Widths in pixels from the old font no longer hold, so the maximum starts again from 0.
        // The gutter depends on the font too and must be laid out before the bars read the
        // viewport's width.
        sampleWidths();
        layoutGutter();
        updateScrollBars();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

}  // namespace narabio
