/*
 * Answers an assistive technology's questions about the history panel from the live view. The
 * factory hands Qt an adapter that keeps no text or caret of its own: each call reads the view's
 * document and text cursor, and changes go back through setTextCursor. Offsets are document
 * positions, so text, caret, selection and rectangles agree with each other.
 */
#include "ui/HistoryViewAccessible.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "ui/HistoryView.h"
#include "ui/ReadOnlyTextAccessible.h"

namespace narabio {

namespace {

class HistoryViewAccessible : public ReadOnlyTextAccessible {
  public:
    explicit HistoryViewAccessible(HistoryView* view) : ReadOnlyTextAccessible(view) {}

    HistoryView* view() const { return static_cast<HistoryView*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return view()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const QTextCursor c = view()->textCursor();
        if (selectionIndex != 0 || !c.hasSelection()) return;
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    // The view has one selection, so adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor c = view()->textCursor();
        // The caret stays where it was; only the anchor moves to it.
        c.clearSelection();
        view()->setTextCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        QTextCursor c(view()->document());
        c.setPosition(clamp(startOffset));
        // The caret ends at endOffset, so a start beyond the end selects backwards, while
        // selection() still reports the lower offset first.
        c.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(c);
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c(view()->document());
        c.setPosition(clamp(position));
        view()->setTextCursor(c);
    }
    QString text(int startOffset, int endOffset) const override {
        const int count = characterCount();
        startOffset = std::clamp(startOffset, 0, count);
        // A negative or too large end means the end of the text: with 5 characters, (3, -1) gives
        // the last two.
        if (endOffset < 0 || endOffset > count) endOffset = count;
        if (endOffset <= startOffset) return {};
        return view()->toPlainText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override {
        // The document counts a final paragraph separator that toPlainText leaves out: "ab\ncd"
        // counts 6 there and 5 here, an empty text 1 and 0.
        return std::max(0, view()->document()->characterCount() - 1);
    }
    QRect characterRect(int offset) const override {
        const QRect r = view()->characterRect(offset);
        if (r.isNull()) return {};
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // Outside the viewport there is no offset; inside, the nearest caret position answers,
        // even beside or below the text.
        if (!view()->viewport()->rect().contains(local)) return -1;
        return view()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        Q_UNUSED(endIndex);
        // This moves the caret and drops any selection.
        setCursorPosition(startIndex);
        view()->ensureCursorVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

  private:
    // QTextCursor ignores a position out of range, which would leave a new cursor at 0. The count
    // itself is allowed: the caret may stand after the last character.
    int clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

}  // namespace

QAccessibleInterface* HistoryViewAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(HistoryView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<HistoryView*>(object)) return new HistoryViewAccessible(view);
    }
    // A null result lets Qt go on to its other factories and the base class names.
    return nullptr;
}

}  // namespace narabio
