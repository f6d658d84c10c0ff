// The line-number gutter of the results panel.

#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "ui/ResultsView.h"

namespace narabio {

// Draws the numbers of the lines in view, in the panel's font, beside its
// viewport. It holds no state of its own: everything is read from the panel.
class LineNumberGutter : public QWidget {
  public:
    explicit LineNumberGutter(ResultsView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("gutter"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = view_->palette();
        p.fillRect(rect(), pal.color(QPalette::AlternateBase));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(width() - 1, 0, width() - 1, height());
        const qint64 n = view_->lineCount();
        if (n == 0) return;
        p.setFont(view_->font());
        p.setPen(pal.color(QPalette::PlaceholderText));
        const QFontMetrics fm = view_->fontMetrics();
        const int lh = view_->lineHeight();
        const qint64 first = view_->topLine_;
        const qint64 last = std::min(n - 1, first + (height() - ResultsView::kMarginY) / lh + 1);
        const int right = width() - Padding(fm);
        for (qint64 line = first; line <= last; ++line) {
            const QString number = QString::number(line + 1);
            const int y = ResultsView::kMarginY + static_cast<int>(line - first) * lh;
            const int baseline = y + fm.leading() / 2 + fm.ascent();
            p.drawText(QPoint(right - fm.horizontalAdvance(number), baseline), number);
        }
    }

  public:
    static int Padding(const QFontMetrics& fm) {
        return std::max(3, fm.averageCharWidth() / 2 + 2);
    }

  private:
    ResultsView* view_;
};

void ResultsView::setLineNumbersVisible(bool visible) {
    if (visible == lineNumbersVisible()) return;
    numbersOn_ = visible;
    if (visible && !gutter_) gutter_ = new LineNumberGutter(this);
    layoutGutter();
    updateScrollBars();
    viewport()->update();
}

int ResultsView::gutterWidth() const {
    if (!lineNumbersVisible()) return 0;
    // Room for the number of the last line, at least two digits, so that the
    // text stays put while the numbers scroll by.
    int digits = 2;
    for (qint64 n = lineCount(); n >= 100; n /= 10) ++digits;
    const QFontMetrics fm = fontMetrics();
    return fm.horizontalAdvance(QString(digits, QLatin1Char('0'))) +
           2 * LineNumberGutter::Padding(fm) + 1;
}

void ResultsView::layoutGutter() {
    const int w = gutterWidth();
    setViewportMargins(w, 0, 0, 0);
    if (!gutter_) return;
    gutter_->setVisible(w > 0);
    const QRect v = viewport()->geometry();
    gutter_->setGeometry(v.left() - w, v.top(), w, v.height());
    gutter_->update();
}

}  // namespace narabio
