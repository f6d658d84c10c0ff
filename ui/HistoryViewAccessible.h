#pragma once

// What assistive technologies see of the history panel: a read-only
// multi-line text field, its lines joined by "\n", whose characters stand
// where the panel draws them (a screen magnifier follows them).

#include <QAccessibleInterface>
#include <QString>

namespace narabio {

// The factory Qt asks for the interface of a HistoryView; the first
// HistoryView installs it.
QAccessibleInterface* HistoryViewAccessibleFactory(const QString& key, QObject* object);

}  // namespace narabio
