#pragma once

#include <QSize>

class QFrame;
class QPlainTextEdit;
class QWidget;

namespace narabio {

class ResultsView;

// The least size of the window, for the controls as they stand once the window
// is laid out: every button of the left column down to its lowest one (the
// frame of the group around it and the room below it may go under the status
// bar); the history column with its docked controls at their heights and two
// lines of history between them; and between the two columns a results panel
// that shows a whole entry of ten letters. The left column holds areas that
// stretch with the window and the controls inside them, which do not.
QSize LeastWindowSize(const QWidget* leftColumn, const QFrame* rightArea,
                      const QWidget* historyColumn, const ResultsView* results,
                      const QPlainTextEdit* history, const QWidget* statusBar);

}  // namespace narabio
