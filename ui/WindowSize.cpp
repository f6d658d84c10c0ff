/*
 * Adds up the smallest window from the widgets' present geometry and changes nothing, so it needs
 * a finished layout to give a meaningful size.
 */
#include "ui/WindowSize.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

#include "ui/ResultsView.h"

namespace narabio {

QSize LeastWindowSize(const QWidget* leftColumn, const QFrame* rightArea,
                      const QWidget* historyColumn, const ResultsView* results,
                      const QPlainTextEdit* history, const QWidget* statusBar) {
    int leftBottom = 0;
    for (const QWidget* area : leftColumn->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        for (const QWidget* w : area->findChildren<QWidget*>()) {
            // Nested controls count from their own parent, so mapTo brings each bottom edge into
            // the column's coordinates before they are compared.
            leftBottom = std::max(leftBottom, w->mapTo(leftColumn, QPoint(0, w->height())).y());
        }
    }
    const int leftHeight = leftBottom + 8;

    int historyHeight = 2 * history->fontMetrics().lineSpacing() +
                        static_cast<int>(2 * history->document()->documentMargin()) +
                        2 * history->frameWidth();
    for (const QWidget* w : historyColumn->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The history's present height depends on the window, so only its two lines counted above
        // go in.
        if (w != history) historyHeight += w->height();
    }
    const int frame = 2 * rightArea->frameWidth();
    const int resultsWidth = results->widthToShow(QString(10, QLatin1Char('W')));

    // The columns stand side by side: widths add up, while the taller one decides the height.
    return {leftColumn->width() + frame + resultsWidth + historyColumn->width(),
            std::max(leftHeight, frame + historyHeight) + statusBar->height()};
}

}  // namespace narabio
