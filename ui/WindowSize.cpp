/*
 * Adds up the window's minimum width and height from the present sizes and fonts of its widgets,
 * so the result holds only for the layout and fonts at the time of the call.
 */
#include "ui/WindowSize.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

#include "ui/ResultsView.h"

namespace narabio {

QSize LeastWindowSize(const QWidget* leftColumn, const QFrame* rightArea,
                      const QWidget* historyColumn, const ResultsView* results,
                      const QPlainTextEdit* history, const QWidget* statusBar) {
    int leftHeight = 0;
    for (const QWidget* area : leftColumn->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // This search is recursive, so buttons nested in group boxes count; a 25-high button at y
        // 30 in a group at y 100 of an area at y 0 reaches down to 155.
        for (const QAbstractButton* b : area->findChildren<QAbstractButton*>()) {
            leftHeight = std::max(leftHeight, b->mapTo(leftColumn, QPoint(0, b->height())).y());
        }
    }

    int historyHeight = 2 * history->fontMetrics().lineSpacing() +
                        static_cast<int>(2 * history->document()->documentMargin()) +
                        2 * history->frameWidth();
    for (const QWidget* w : historyColumn->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The history panel's present height is left out, since its two-line minimum is already in
        // the sum.
        if (w != history) historyHeight += w->height();
    }
    const int frame = 2 * rightArea->frameWidth();
    const int resultsWidth = results->widthToShow(QString(10, QLatin1Char('W')));

    return {leftColumn->width() + frame + resultsWidth + historyColumn->width(),
            std::max(leftHeight, frame + historyHeight) + statusBar->height()};
}

}  // namespace narabio
