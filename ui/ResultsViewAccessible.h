#pragma once

// What assistive technologies see of the results panel: a read-only multi-line
// text field, its lines joined by "\n".

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>

namespace narabio {

class Alphabet;

// A text this long or shorter is handed over whole (as the field's value, and
// with the update event when a list is shown); a longer one only in pieces.
inline constexpr quint64 kSmallText = 100000;

// The longest text, in code units, of a list in this alphabet that assistive
// technologies are handed in one piece; a longer range is answered with an
// empty text. A text is handed on as a D-Bus message (AT-SPI), and D-Bus drops
// a connection that sends a message over 128 MiB: the text's UTF-8 form must
// fit in one, and the text must be no longer than a copy may be (kCopyLimit).
quint64 AccessibleTextLimit(const Alphabet& alphabet);

// The factory Qt asks for the interface of a ResultsView; the first
// ResultsView installs it.
QAccessibleInterface* ResultsViewAccessibleFactory(const QString& key, QObject* object);

// Tells assistive technologies of a change, when any is listening.
inline void NotifyAccessible(QAccessibleEvent&& event) {
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

}  // namespace narabio
