#pragma once

// The program's modal message boxes: the warning type ("警告", warning icon)
// and the information type ("情報", information icon), with Japanese buttons
// (their words are in ui/Texts.h).

#include <QString>

class QWidget;

namespace narabio::messages {

enum class Type { Warning, Information };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// Shows the box and returns the button that closed it. Closing the box by the
// title bar or Esc counts as Cancel (OK/Cancel), No (Yes/No) or OK. With the
// logging category narabio.messages enabled at the info level, each box is
// also logged as "TITLE: TEXT".
Answer Show(QWidget* parent, Type type, const QString& text, Buttons buttons);

}  // namespace narabio::messages
