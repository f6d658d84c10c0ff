/*
 * Encodes a copied text to UTF-8 when it is copied and serves both encodings from one mime object.
 * MakeClipboardForms builds that object, and WatchClipboardRequests must then be handed it, since
 * only there is it noted as the one held. From then on HeldUtf8Size reports its byte count, from
 * which the X11 request filter works out whether a conversion to an old 8-bit form fits in memory.
 * The noted object and the shortage switch are static state with no lock around them.
 */
#include "platform/ClipboardForms.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <new>
#include <utility>

#include "platform/Platform.h"
#include "platform/System.h"

namespace narabio::platform {

namespace {

bool& ClipboardShortage() {
    static bool shortage = false;
    return shortage;
}

const QString kTextPlain = QStringLiteral("text/plain");
const QString kTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

// A text on the clipboard in every form it is served in (see MakeClipboardForms).
class ClipboardForms final : public QMimeData {
  public:
    ClipboardForms(QString text, QByteArray utf8)
        : text_(std::move(text)), utf8_(std::move(utf8)) {}

    qsizetype utf8Size() const { return utf8_.size(); }

    QStringList formats() const override { return {kTextPlain, kTextPlainUtf8}; }
    bool hasFormat(const QString& mimeType) const override {
        return mimeType == kTextPlain || mimeType == kTextPlainUtf8;
    }

  protected:
    // The type asked for picks the form, not the mime name: a QString request gets the text, and
    // any other type gets the UTF-8 bytes, even under text/plain.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!hasFormat(mimeType)) return {};
        if (type.id() == QMetaType::QString) return text_;
        return utf8_;
    }

  private:
    const QString text_;
    const QByteArray utf8_;
};

// The forms this program last put on the clipboard, while Qt still holds them
// (Qt deletes them when the clipboard changes).
QPointer<ClipboardForms>& HeldForms() {
    // QPointer turns null by itself when the object is deleted, so HeldUtf8Size never follows a
    // dangling pointer.
    static QPointer<ClipboardForms> held;
    return held;
}

}  // namespace

// Must branch exactly as ToUtf8 does, which writes into a buffer of this size without bounds
// checks. For "aé€" it gives 1 + 2 + 3 = 6.
qsizetype Utf8Length(QStringView text) {
    qsizetype bytes = 0;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (!QChar::isSurrogate(u)) {
            bytes += 3;
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // Skips the low half, which would otherwise be counted again as a lone surrogate,
            // making 5 bytes of 4.
            ++p;
            bytes += 4;
        } else {
            bytes += 1;  // "?"
        }
    }
    return bytes;
}

QByteArray ToUtf8(QStringView text) {
    QByteArray out(Utf8Length(text), Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            *o++ = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // U+1F600 arrives as D83D DE00 and leaves as F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *o++ = '?';
        }
    }
    return out;
}

std::unique_ptr<QMimeData> MakeClipboardForms(const QString& text) {
    if (ClipboardShortage()) throw std::bad_alloc();
    return std::make_unique<ClipboardForms>(text, ToUtf8(text));
}

void WatchClipboardRequests(QMimeData* forms) {
    static bool started = false;
    if (!started) {
        started = true;
        system::StartClipboardRequestWatch();
    }
    // Null or mime data of another class casts to null, which clears the note.
    HeldForms() = dynamic_cast<ClipboardForms*>(forms);
}

qsizetype HeldUtf8Size() {
    const ClipboardForms* held = HeldForms();
    // An empty text that is held gives 0, distinct from -1.
    return held ? held->utf8Size() : -1;
}

void SimulateClipboardShortageForTesting(bool shortage) { ClipboardShortage() = shortage; }

}  // namespace narabio::platform
