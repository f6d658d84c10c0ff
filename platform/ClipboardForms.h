#pragma once

// The forms a copied text is served in from the clipboard. The platform file's
// SetClipboardText makes them all when the text is copied, so that serving a
// paste later, from the event loop, takes no large memory.

#include <QMimeData>
#include <QString>
#include <memory>

namespace narabio::platform {

// Mime data that holds the text (UTF-16, shared with the caller) and its UTF-8
// form, made here at its exact length. Qt's own readers get the text; other
// programs get the UTF-8 bytes, whether they ask for text/plain (UTF8_STRING)
// or text/plain;charset=utf-8. Both are handed out shared, never converted.
// Throws std::bad_alloc when the UTF-8 form cannot be made.
std::unique_ptr<QMimeData> MakeClipboardForms(const QString& text);

// Called as forms from MakeClipboardForms go onto the clipboard. On X11 it
// starts, once, a watch over the requests other programs make for them.
void WatchClipboardRequests(QMimeData* forms);

// Bytes of the UTF-8 form of the forms this program last put on the
// clipboard, while the clipboard still holds them; -1 when it holds none.
qsizetype HeldUtf8Size();

}  // namespace narabio::platform
