#pragma once

// The program's modal message boxes: the warning type ("警告", warning icon)
// and the information type ("情報", information icon), with Japanese buttons
// (their words are in ui/Texts.h).

#include <QString>
#include <functional>

class QWidget;

namespace narabio::messages {

enum class Type { Warning, Information };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// Shows the box and returns the button that closed it. Closing the box by the
// title bar or Esc counts as Cancel (OK/Cancel), No (Yes/No) or OK. The text
// shows whole on any screen: lines of up to forty characters stay as they
// are, longer ones wrap into lines of even length. With the logging category
// narabio.messages enabled at the info level, each box is also logged as
// "TITLE: TEXT".
Answer Show(QWidget* parent, Type type, const QString& text, Buttons buttons);

// How wide a box's text may be. The box makes itself at most
// BoxWidthLimit(screen width) wide, and wraps its text once the box would be
// wider than WrapWidth(screen width) (Qt's own limits for message boxes).
int BoxWidthLimit(int screenWidth);
int WrapWidth(int screenWidth);
struct LabelRoom {
    int screenWidth = 0;     // the screen's available width
    int besideLabel = 0;     // the box's width besides its text
    int textWidth = 0;       // the text on one line (its widest line)
    int characterWidth = 0;  // a full-width character
    // The lines the text takes at a width; when not given, the text counts
    // as breakable anywhere.
    std::function<int(int width)> linesAt;
};
// The least width to give the text: its one-line width when that fits, or
// the narrowest width at which it takes no more lines than at forty
// characters, never more than the box can hold.
int LabelWidth(const LabelRoom& room);

}  // namespace narabio::messages
