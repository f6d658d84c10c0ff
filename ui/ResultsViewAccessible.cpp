/*
 * Presents the results list to assistive technologies as one long string addressed by int offsets,
 * while the view itself works in lines and columns. Qt gets the interface object from the factory
 * near the bottom. Queries turn offsets into positions through the view's positionOfOffset, or
 * back through offsetOf, and read or move the view's own selection, so no second copy of it is
 * kept. Both conversions rest on one TextMap. Text is decoded afresh for a request, after checks
 * on its length and on the memory left.
 */
#include "ui/ResultsViewAccessible.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "platform/Platform.h"
#include "ui/ClipboardCommands.h"
#include "ui/ResultsView.h"

namespace narabio {

namespace {

constexpr std::size_t kMaxMappedLines = 1u << 24;  // line starts kept for uneven lists

// The longest D-Bus message (DBUS_MAXIMUM_MESSAGE_LENGTH), and the room kept
// in one for its header and the reply's other arguments.
constexpr std::uint64_t kBusMessageLimit = std::uint64_t{128} << 20;
constexpr std::uint64_t kMessageRoom = std::uint64_t{64} << 10;

// Blocks this small (a line, a page, a short list's line starts) are taken
// without asking for the memory figure first.
constexpr std::uint64_t kUnaskedBytes = std::uint64_t{1} << 20;

bool CanTake(std::uint64_t bytes) { return bytes <= kUnaskedBytes || platform::CanTakeNow(bytes); }

// The memory a reply of this many code units takes until it has been sent:
// the text (two bytes a unit), the UTF-8 form that Qt's bridge makes of it
// (allocated at three bytes a unit, whatever the text) and the D-Bus message
// that carries that form.
std::uint64_t ReplyBytes(std::uint64_t units, std::uint64_t utf8BytesPerUnit) {
    // With one UTF-8 byte a unit, 100000 units come to 100000 * 6 + 65536 = 665536 bytes, below
    // kUnaskedBytes, so CanTake agrees without asking for the memory figure.
    return units * (2 + 3 + utf8BytesPerUnit) + kMessageRoom;
}

}  // namespace

quint64 AccessibleTextLimit(const Alphabet& alphabet) {
    return std::min(kCopyLimit, (kBusMessageLimit - kMessageRoom) / Utf8BytesPerUnit(alphabet));
}

// The panel reads like a read-only multi-line text field.
class ResultsViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ResultsViewAccessible(ResultsView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    ResultsView* view() const { return static_cast<ResultsView*>(widget()); }

    // The text interface is a second base class, so its part of the object lies at another address
    // than the first base. The cast must come before the pointer turns into void*, or callers
    // would read the wrong part.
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
    // The start becomes the anchor and the end the caret, in the order given: offsets handed over
    // in reverse make a backward selection.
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

    // A range too long to hand over in one piece, or one whose reply would not
    // fit in the memory left, is answered with an empty text.
    QString text(int startOffset, int endOffset) const override {
        const int count = characterCount();
        startOffset = std::clamp(startOffset, 0, count);
        // A negative end, or one past the text, means up to the end: with 23 characters, text(-5,
        // -1) covers 0 to 23.
        if (endOffset < 0 || endOffset > count) endOffset = count;
        if (endOffset <= startOffset) return {};
        const auto units = static_cast<quint64>(endOffset - startOffset);
        const Alphabet& alphabet = view()->list().alphabet();
        if (units > AccessibleTextLimit(alphabet) ||
            !CanTake(ReplyBytes(units, Utf8BytesPerUnit(alphabet)))) {
            return {};
        }
        // The figure CanTake went by can be out of date by the time build() reserves, so a failed
        // allocation still has to end as a refusal here and not pass into Qt.
        try {
            return build(startOffset, endOffset);
        } catch (const std::bad_alloc&) {
            return {};
        }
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

    // Offsets in this interface are int, so a longer text appears to end at INT_MAX.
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
    // The end goes first so that the start has the last word when both lines do not fit in the
    // view.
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
    QString build(int startOffset, int endOffset) const {
        QString out;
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

    static int clampOffset(quint64 v) {
        return static_cast<int>(std::min<quint64>(v, static_cast<quint64>(INT_MAX)));
    }
    // Negative offsets become 0; cast straight to unsigned they would turn into huge ones and land
    // at the end.
    ResultsView::Position positionOf(int offset) const {
        return view()->positionOfOffset(static_cast<quint64>(std::max(offset, 0)));
    }

    // The character or line at, before (-1) or after (+1) an offset. Entries hold
    // no blanks, so words, sentences and paragraphs are lines too.
    QString around(int offset, QAccessible::TextBoundaryType type, int direction, int* startOffset,
                   int* endOffset) const {
        *startOffset = *endOffset = -1;
        const int count = characterCount();
        // An offset equal to the count is let through: it is the caret after the last character,
        // from which the character before and the line can still be asked for.
        if (offset < 0 || offset > count || count == 0) return {};
        if (type == QAccessible::NoBoundary) {
            if (direction != 0) return {};
            QString whole = text(0, count);
            if (!whole.isEmpty()) {  // else refused: too long, or no memory for it
                *startOffset = 0;
                *endOffset = count;
            }
            return whole;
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
        // A line beyond the mapped ones gets the total as its offset, so it counts as absent and
        // both offsets stay -1.
        if (start >= count) return {};
        *startOffset = start;
        *endOffset = end;
        return text(start, end);
    }
};

QAccessibleInterface* ResultsViewAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(ResultsView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<ResultsView*>(object)) return new ResultsViewAccessible(view);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The view's offsets in the text that assistive technologies see. Worked out
// on first use (see TextMap).

const ResultsView::TextMap& ResultsView::textMap() const {
    if (textMap_.valid) return textMap_;
    TextMap m;
    m.valid = true;
    const auto words = list_.words();
    if (!words.empty()) {
        m.length = EntryLength(words[0]);
        // One differing length is enough to need the table of starts; when all are equal, offsets
        // are plain arithmetic and no table is stored.
        for (EntryWord w : words) {
            if (EntryLength(w) != m.length) {
                m.uniform = false;
                break;
            }
        }
        if (m.uniform) {
            // Each line counts its break except the last: 4 lines of 5 give 4 * 6 - 1 = 23.
            m.total = static_cast<quint64>(words.size()) * (m.length + 1) - 1;
        } else {
            // Where memory is short, fewer lines are mapped, or none: the text
            // then ends with the last mapped line.
            std::size_t mapped = std::min(words.size(), kMaxMappedLines);
            while (mapped > 0 && !CanTake(mapped * sizeof(quint64))) mapped /= 2;
            // The table is planned at up to 16777216 entries of 8 bytes, 128 MiB, and halved until
            // CanTake agrees, which it does unasked at 131072 entries. Reserving it whole here
            // keeps push_back below from allocating.
            try {
                m.starts.reserve(mapped);
            } catch (const std::bad_alloc&) {
                mapped = 0;
            }
            quint64 off = 0;
            for (std::size_t i = 0; i < mapped; ++i) {
                // Lengths 3, 5 and 4 give the starts 0, 4 and 10, and a total of 14.
                m.starts.push_back(off);
                off += static_cast<quint64>(EntryLength(words[i])) + 1;
            }
            m.total = mapped > 0 ? off - 1 : 0;  // no break after the last mapped line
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
    if (!m.uniform && m.starts.empty()) return {};
    // Offsets at or past the end settle on the last reachable position, which in a partly mapped
    // list is the end of the last mapped line, not of the list.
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
