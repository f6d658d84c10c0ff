#pragma once

// What assistive technologies see of the results panel: a read-only multi-line
// text field, its lines joined by "\n".

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>

namespace narabio {

// A text this long or shorter is handed over whole (as the field's value, and
// with the update event when a list is shown); a longer one only in pieces.
inline constexpr quint64 kSmallText = 100000;

// The factory Qt asks for the interface of a ResultsView; the first
// ResultsView installs it.
QAccessibleInterface* ResultsViewAccessibleFactory(const QString& key, QObject* object);

// Tells assistive technologies of a change, when any is listening.
inline void NotifyAccessible(QAccessibleEvent&& event) {
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

}  // namespace narabio
