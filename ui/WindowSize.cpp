// The least size of the window: every control of the left column and of the
// history column stays in view, none covering another, and the results panel
// between them keeps room for a whole entry.

#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextDocument>
#include <algorithm>

#include "ui/ResultsView.h"
#include "ui/Unit1.h"

namespace narabio {

QSize TMform::LeastSize() const {
    // The left column down to its lowest control (the filter group), with the
    // 8 pixels to spare that the window's first height leaves under it.
    // (The two areas themselves stretch with the window.)
    int leftBottom = 0;
    for (const QWidget* area : {Panel7, Panel8}) {
        for (const QWidget* w : area->findChildren<QWidget*>()) {
            leftBottom = std::max(leftBottom, w->mapTo(Panel1, QPoint(0, w->height())).y());
        }
    }
    const int leftHeight = leftBottom + 8;

    // The history column from its title down to the logo, the history panel
    // keeping two lines between them.
    const int twoLines = 2 * rireki->fontMetrics().lineSpacing() +
                         static_cast<int>(2 * rireki->document()->documentMargin()) +
                         2 * rireki->frameWidth();
    const int historyHeight = S(34) + twoLines + S(108) + S(88) + S(59);
    const int frame = Panel2->frameWidth();

    // The results panel shows a whole entry of ten letters without scrolling.
    const int resultsWidth = memo1->widthToShow(QString(10, QLatin1Char('W')));

    return {S(206) + 2 * frame + resultsWidth + S(181),
            std::max(leftHeight, 2 * frame + historyHeight) + sbar->height()};
}

}  // namespace narabio
