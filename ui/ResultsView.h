#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

#include "engine/EntryList.h"

namespace narabio {

// A read-only text panel that shows an entry list, one entry per line, each line
// centred. It keeps a shared copy of the list and draws only the lines in view,
// so showing a list of any length costs the same. The vertical scroll bar counts
// lines, not pixels. Text can be selected with the mouse and the keyboard as in
// a read-only text panel; copying is left to the owner (copyRequested).
class ResultsView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // A place in the text: a line and a column (0 to the line's length).
    struct Position {
        qint64 line = 0;
        int column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    explicit ResultsView(QWidget* parent = nullptr);
    ~ResultsView() override;

    // O(1): keeps a shared copy; resets the selection and scrolls to the top.
    void setList(const EntryList& list);
    void clear();
    const EntryList& list() const { return list_; }

    qint64 lineCount() const { return static_cast<qint64>(list_.size()); }
    QString lineText(qint64 line) const;
    int lineLength(qint64 line) const;

    void setTextColor(const QColor& c);
    QColor textColor() const { return textColour_; }

    void selectAll();
    bool hasSelection() const { return anchor_ != caret_; }
    // UTF-16 code units of selectedText(), computed without building it.
    quint64 selectedTextLength() const;
    // The selection, lines separated by CR LF; empty when it would be longer
    // than INT_MAX code units (check selectedTextLength() first).
    QString selectedText() const;

    // Selection by anchor and caret (the caret is where the text cursor stands).
    void setSelection(Position anchor, Position caret);
    Position anchorPosition() const { return anchor_; }
    Position caretPosition() const { return caret_; }
    // The first line in view and the number of whole lines that fit.
    qint64 topLine() const { return topLine_; }
    qint64 linesPerPage() const;
    // Scrolls so that the line is in view (at the bottom when scrolling down).
    void ensureLineVisible(qint64 line);
    void scrollToLine(qint64 line);
    // Where a point of the viewport falls in the text.
    Position positionAt(const QPoint& viewportPoint) const;
    // The rectangle of a character cell in viewport coordinates.
    QRect characterRect(Position pos) const;
    // The width at which the panel shows a line of this text whole, without
    // scrolling across: frame and vertical scroll bar included.
    int widthToShow(const QString& text) const;

    // The line numbers (1 for the first line) in a gutter at the left, off
    // at start. They are drawn only: selections, copies and the accessible
    // text hold none of them.
    void setLineNumbersVisible(bool visible);
    bool lineNumbersVisible() const { return gutter_ != nullptr && numbersOn_; }
    // The gutter's width in pixels, 0 while the numbers are off.
    int gutterWidth() const;

  signals:
    // Ctrl+C or Ctrl+Insert: the owner copies what it chooses.
    void copyRequested();
    void selectionChanged();
    // The caret went to another place (by keys, the mouse or setSelection).
    void caretMoved();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class ResultsViewAccessible;
    friend class LineNumberGutter;

    // Room between the text and the panel's edges.
    static constexpr int kMarginX = 2;
    static constexpr int kMarginY = 2;

    // Offsets in the text seen by assistive technologies: the lines joined by
    // "\n". Worked out on first use; O(1) per query when all lines have the same
    // length, which is the normal case.
    struct TextMap {
        bool valid = false;
        bool uniform = true;
        int length = 0;               // the common line length when uniform
        quint64 total = 0;            // characters of the joined text
        std::vector<quint64> starts;  // line start offsets when not uniform
    };
    const TextMap& textMap() const;
    quint64 offsetOf(Position pos) const;
    Position positionOfOffset(quint64 offset) const;

    int decode(qint64 line, QChar* out) const;  // returns the length
    int lineHeight() const;
    int lineWidth(qint64 line) const;
    int contentWidth() const;
    int lineLeft(qint64 line) const;  // viewport x of a line's first character
    int columnX(qint64 line, int column) const;
    int columnAt(qint64 line, int x) const;
    qint64 maxTopLine() const;
    int barValueFor(qint64 line) const;
    qint64 lineForBarValue(int value) const;
    void setTopLine(qint64 line);
    void updateScrollBars();
    void sampleWidths();
    void moveCaret(Position pos, bool extend);
    void caretChanged(bool ensureVisible);
    void notifySelection(Position oldAnchor, Position oldCaret);
    Position clamp(Position pos) const;
    Position documentEnd() const;
    void restartBlink();
    // Places the gutter beside the viewport and gives it its width.
    void layoutGutter();

    EntryList list_;
    QColor textColour_{0, 0, 0};
    Position anchor_;
    Position caret_;
    int goalX_ = -1;  // caret's x kept while moving up and down
    qint64 topLine_ = 0;
    int maxLineWidth_ = 0;  // widest line seen so far, in pixels
    bool dragging_ = false;
    QPoint dragPoint_;
    QBasicTimer autoScroll_;
    QBasicTimer blink_;
    bool caretOn_ = true;
    mutable TextMap textMap_;
    QWidget* gutter_ = nullptr;  // made when the numbers are first shown
    bool numbersOn_ = false;
};

}  // namespace narabio
