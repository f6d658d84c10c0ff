#pragma once

#include <QPlainTextEdit>

namespace narabio {

// The history panel: read-only plain text without scroll bars, one history
// line per text line, wrapped at the panel's width. It shows whole lines only:
// a wrapped line shows with all its rows or not at all. When the lines
// overflow, the newest are in view with the newest at the bottom; after every
// change of the text, the size or the font it goes back there. The wheel and
// the keyboard still reach the older lines, a whole line at a time.
class HistoryView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit HistoryView(QWidget* parent = nullptr);

    // The first line in view and how many lines show whole from there.
    int firstLineInView() const;
    int wholeLinesInView() const;
    // Where a line stands in the viewport: from the top of its first row to
    // the bottom of its last.
    QRect lineRect(int line) const;
    // Where the character at a text position stands in the viewport; a null
    // rectangle for a position past the text.
    QRect characterRect(int position) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // The row (the scroll bar's unit) at which the newest lines that fit
    // whole start.
    int newestTopRow() const;
    int textBottom(const QTextBlock& block) const;  // relative to the block's top
    void limitRange();
    void showNewest();

    int lastRow_ = 0;
    bool adjusting_ = false;
};

}  // namespace narabio
