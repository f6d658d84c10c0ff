#include "ui/ResultsView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace narabio {

namespace {

constexpr int kMarginX = 2;
constexpr int kMarginY = 2;
constexpr int kSampleLines = 256;                  // lines measured at each end by setList
constexpr quint64 kSmallText = 100000;             // texts handed over whole to accessibility
constexpr std::size_t kMaxMappedLines = 1u << 24;  // line starts kept for uneven lists

}  // namespace

// ---------------------------------------------------------------------------
// Accessibility: the panel reads like a read-only multi-line text field.

class ResultsViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ResultsViewAccessible(ResultsView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    ResultsView* view() const { return static_cast<ResultsView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        s.editable = false;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const int n = characterCount();
            return static_cast<quint64>(n) <= kSmallText ? text(0, n) : QString();
        }
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !view()->hasSelection()) return;
        const auto a = view()->anchorPosition();
        const auto c = view()->caretPosition();
        *startOffset = clampOffset(view()->offsetOf(std::min(a, c)));
        *endOffset = clampOffset(view()->offsetOf(std::max(a, c)));
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        const auto c = view()->caretPosition();
        view()->setSelection(c, c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        view()->setSelection(positionOf(startOffset), positionOf(endOffset));
    }
    int cursorPosition() const override {
        return clampOffset(view()->offsetOf(view()->caretPosition()));
    }
    void setCursorPosition(int position) override {
        const auto p = positionOf(position);
        view()->setSelection(p, p);
    }

    QString text(int startOffset, int endOffset) const override {
        const int count = characterCount();
        startOffset = std::clamp(startOffset, 0, count);
        if (endOffset < 0 || endOffset > count) endOffset = count;
        QString out;
        if (endOffset <= startOffset) return out;
        out.reserve(endOffset - startOffset);
        ResultsView::Position p = view()->positionOfOffset(static_cast<quint64>(startOffset));
        int off = startOffset;
        QChar buf[kMaxEntryLength];
        while (off < endOffset && p.line < view()->lineCount()) {
            const int len = view()->decode(p.line, buf);
            if (p.column < len) {
                const int take = std::min(len - p.column, endOffset - off);
                out.append(buf + p.column, take);
                off += take;
                p.column += take;
            } else {
                if (p.line + 1 >= view()->lineCount()) break;
                out.append(QLatin1Char('\n'));
                ++off;
                p = {p.line + 1, 0};
            }
        }
        return out;
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override {
        return around(offset, boundaryType, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override {
        return around(offset, boundaryType, +1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        return around(offset, boundaryType, 0, startOffset, endOffset);
    }

    int characterCount() const override { return clampOffset(view()->textMap().total); }

    QRect characterRect(int offset) const override {
        const QRect r = view()->characterRect(positionOf(offset));
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local)) return -1;
        return clampOffset(view()->offsetOf(view()->positionAt(local)));
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        view()->ensureLineVisible(positionOf(endIndex).line);
        view()->ensureLineVisible(positionOf(startIndex).line);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

  private:
    static int clampOffset(quint64 v) {
        return static_cast<int>(std::min<quint64>(v, static_cast<quint64>(INT_MAX)));
    }
    ResultsView::Position positionOf(int offset) const {
        return view()->positionOfOffset(static_cast<quint64>(std::max(offset, 0)));
    }

    // The character or line at, before (-1) or after (+1) an offset. Entries hold
    // no blanks, so words, sentences and paragraphs are lines too.
    QString around(int offset, QAccessible::TextBoundaryType type, int direction, int* startOffset,
                   int* endOffset) const {
        *startOffset = *endOffset = -1;
        const int count = characterCount();
        if (offset < 0 || offset > count || count == 0) return {};
        if (type == QAccessible::NoBoundary) {
            if (direction != 0) return {};
            *startOffset = 0;
            *endOffset = count;
            return text(0, count);
        }
        if (type == QAccessible::CharBoundary) {
            const int at = offset + direction;
            if (at < 0 || at >= count) return {};
            *startOffset = at;
            *endOffset = at + 1;
            return text(at, at + 1);
        }
        qint64 line = view()->positionOfOffset(static_cast<quint64>(offset)).line + direction;
        if (line < 0 || line >= view()->lineCount()) return {};
        const int start = clampOffset(view()->offsetOf({line, 0}));
        int end = clampOffset(view()->offsetOf({line, view()->lineLength(line)}));
        if (line + 1 < view()->lineCount()) end = std::min(end + 1, count);  // with its "\n"
        if (start >= count) return {};
        *startOffset = start;
        *endOffset = end;
        return text(start, end);
    }
};

namespace {

QAccessibleInterface* ResultsViewAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(ResultsView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<ResultsView*>(object)) return new ResultsViewAccessible(view);
    }
    return nullptr;
}

void NotifyAccessible(QAccessibleEvent&& event) {
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

}  // namespace

// ---------------------------------------------------------------------------

ResultsView::ResultsView(QWidget* parent) : QAbstractScrollArea(parent) {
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
    const Position oldAnchor = anchor_;
    const Position oldCaret = caret_;
    list_ = list;
    textMap_ = TextMap{};
    anchor_ = caret_ = Position{};
    goalX_ = -1;
    topLine_ = 0;
    horizontalScrollBar()->setValue(0);
    sampleWidths();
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
        NotifyAccessible(QAccessibleTextUpdateEvent(this, 0, QString(), inserted));
    }
    notifySelection(oldAnchor, oldCaret);
}

void ResultsView::clear() { setList(EntryList(list_.alphabetPtr())); }

int ResultsView::decode(qint64 line, QChar* out) const {
    if (line < 0 || line >= lineCount()) return 0;
    const EntryWord w = list_.word(static_cast<std::size_t>(line));
    const Alphabet& a = list_.alphabet();
    int n = 0;
    for (; n < kMaxEntryLength; ++n) {
        const int rank = EntrySymbol(w, n);
        if (rank == 0) break;
        out[n] = QChar(a.unitOf(rank));
    }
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

int ResultsView::lineLeft(qint64 line) const {
    return kMarginX + (contentWidth() - lineWidth(line)) / 2 - horizontalScrollBar()->value();
}

int ResultsView::columnX(qint64 line, int column) const {
    const QString text = lineText(line);
    return lineLeft(line) + fontMetrics().horizontalAdvance(text.left(column));
}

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
    for (qint64 i = std::max<qint64>(kSampleLines, n - kSampleLines); i < n; ++i) measure(i);
}

int ResultsView::barValueFor(qint64 line) const {
    const qint64 maxTop = maxTopLine();
    if (maxTop <= INT_MAX) return static_cast<int>(line);
    // More lines than the bar can count: the bar moves in proportion.
    return static_cast<int>(static_cast<long double>(line) * INT_MAX / maxTop);
}

qint64 ResultsView::lineForBarValue(int value) const {
    const qint64 maxTop = maxTopLine();
    if (maxTop <= INT_MAX) return value;
    return static_cast<qint64>(static_cast<long double>(value) * maxTop / INT_MAX);
}

void ResultsView::updateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    const qint64 maxTop = maxTopLine();
    topLine_ = std::clamp<qint64>(topLine_, 0, maxTop);
    const QSignalBlocker block(v);
    v->setSingleStep(1);
    v->setPageStep(static_cast<int>(std::min<qint64>(linesPerPage(), INT_MAX)));
    v->setRange(0, barValueFor(maxTop));
    v->setValue(barValueFor(topLine_));

    QScrollBar* h = horizontalScrollBar();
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
    const qint64 row = y >= 0 ? y / lineHeight() : -1 - (-y - 1) / lineHeight();
    const qint64 line = std::clamp<qint64>(topLine_ + row, 0, lineCount() - 1);
    return {line, columnAt(line, p.x())};
}

QRect ResultsView::characterRect(Position pos) const {
    pos = clamp(pos);
    const int x = columnX(pos.line, pos.column);
    const QString text = lineText(pos.line);
    const int w = pos.column < text.size() ? fontMetrics().horizontalAdvance(text.at(pos.column))
                                           : fontMetrics().averageCharWidth();
    const qint64 row = pos.line - topLine_;
    const qint64 y = kMarginY + row * lineHeight();
    return QRect(x, static_cast<int>(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2)), w,
                 lineHeight());
}

int ResultsView::widthToShow(const QString& text) const {
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : verticalScrollBar()->sizeHint().width();
    // The line, the room for the caret after it and the margins, as updateScrollBars counts.
    return 2 * frameWidth() + bar + fontMetrics().horizontalAdvance(text) + 2 + 2 * kMarginX;
}

// --- painting ---------------------------------------------------------------

void ResultsView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    const qint64 n = lineCount();
    if (n == 0) {
        if (hasFocus() && caretOn_)
            p.fillRect(QRect(contentWidth() / 2 + kMarginX, kMarginY, 1, lineHeight()),
                       textColour_);
        return;
    }
    const QFontMetrics fm = fontMetrics();
    const int lh = lineHeight();
    const qint64 first = topLine_;
    const qint64 last = std::min(n - 1, topLine_ + (viewport()->height() - kMarginY) / lh + 1);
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
    updateScrollBars();
}

void ResultsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        sampleWidths();
        updateScrollBars();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

// --- selection --------------------------------------------------------------

ResultsView::Position ResultsView::documentEnd() const {
    if (lineCount() == 0) return {};
    return {lineCount() - 1, lineLength(lineCount() - 1)};
}

ResultsView::Position ResultsView::clamp(Position pos) const {
    if (lineCount() == 0) return {};
    pos.line = std::clamp<qint64>(pos.line, 0, lineCount() - 1);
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
    if (had && has && std::min(oldAnchor, oldCaret) == std::min(anchor_, caret_) &&
        std::max(oldAnchor, oldCaret) == std::max(anchor_, caret_)) {
        return;
    }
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
}

void ResultsView::moveCaret(Position pos, bool extend) {
    const Position oldAnchor = anchor_;
    const Position oldCaret = caret_;
    caret_ = clamp(pos);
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
            if (goalX_ < 0)
                goalX_ = columnX(caret_.line, caret_.column) + horizontalScrollBar()->value();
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
    dragging_ = false;
    autoScroll_.stop();
    viewport()->update();
}

// --- offsets for assistive technologies ------------------------------------

const ResultsView::TextMap& ResultsView::textMap() const {
    if (textMap_.valid) return textMap_;
    TextMap m;
    m.valid = true;
    const auto words = list_.words();
    if (!words.empty()) {
        m.length = EntryLength(words[0]);
        for (EntryWord w : words) {
            if (EntryLength(w) != m.length) {
                m.uniform = false;
                break;
            }
        }
        if (m.uniform) {
            m.total = static_cast<quint64>(words.size()) * (m.length + 1) - 1;
        } else {
            const std::size_t mapped = std::min(words.size(), kMaxMappedLines);
            m.starts.reserve(mapped);
            quint64 off = 0;
            for (std::size_t i = 0; i < mapped; ++i) {
                m.starts.push_back(off);
                off += static_cast<quint64>(EntryLength(words[i])) + 1;
            }
            m.total = off - 1;  // no break after the last mapped line
        }
    }
    textMap_ = std::move(m);
    return textMap_;
}

quint64 ResultsView::offsetOf(Position pos) const {
    const TextMap& m = textMap();
    if (lineCount() == 0) return 0;
    pos = clamp(pos);
    if (m.uniform) return static_cast<quint64>(pos.line) * (m.length + 1) + pos.column;
    if (static_cast<std::size_t>(pos.line) >= m.starts.size()) return m.total;
    return m.starts[static_cast<std::size_t>(pos.line)] + pos.column;
}

ResultsView::Position ResultsView::positionOfOffset(quint64 offset) const {
    const TextMap& m = textMap();
    if (lineCount() == 0) return {};
    if (offset >= m.total) {
        if (m.uniform) return documentEnd();
        const qint64 line = static_cast<qint64>(m.starts.size()) - 1;
        return {line, lineLength(line)};
    }
    if (m.uniform) {
        const quint64 stride = static_cast<quint64>(m.length) + 1;
        return {static_cast<qint64>(offset / stride), static_cast<int>(offset % stride)};
    }
    const auto it = std::upper_bound(m.starts.begin(), m.starts.end(), offset);
    const qint64 line = static_cast<qint64>(it - m.starts.begin()) - 1;
    return {line, static_cast<int>(offset - m.starts[static_cast<std::size_t>(line)])};
}

}  // namespace narabio
