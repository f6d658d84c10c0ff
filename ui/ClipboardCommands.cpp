#include "ui/ClipboardCommands.h"

#include <QChar>
#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "platform/Platform.h"
#include "ui/Messages.h"
#include "ui/ResultsView.h"
#include "ui/Texts.h"
#include "ui/Utf16.h"

namespace narabio {

namespace {

// A clipboard text longer than this counts as large when the window closes.
constexpr qsizetype kLargeClipboardText = 100000;

QString Grouped(std::uint64_t n) { return ToQ(GroupedNumber(n)); }

}  // namespace

QString ListTextForm(const EntryList& list) {
    // Allocated at its exact length (growing it would round up to a power of two).
    QString text(static_cast<qsizetype>(list.textFormLength()), Qt::Uninitialized);
    QChar* out = text.data();
    const Alphabet& alphabet = list.alphabet();
    for (const EntryWord w : list.words()) {
        ForEachUnit(alphabet, w, [&out](char16_t u) { *out++ = QChar(u); });
        *out++ = QChar(u'\r');
        *out++ = QChar(u'\n');
    }
    return text;
}

std::uint64_t Utf8BytesPerUnit(const Alphabet& alphabet) {
    std::uint64_t most = 1;
    for (const char16_t u : alphabet.units()) {
        const std::uint64_t bytes = u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
        most = std::max(most, bytes);
    }
    return most;
}

void ClipboardCommands::CopyList(const EntryList& list) {
    if (!SizeAccepted(list.textFormLength(), Utf8BytesPerUnit(list.alphabet()))) return;
    Put([&list] { return ListTextForm(list); });
}

void ClipboardCommands::CopySelection(const ResultsView& view) {
    if (!view.hasSelection()) return;
    if (!SizeAccepted(view.selectedTextLength(), Utf8BytesPerUnit(view.list().alphabet()))) {
        return;
    }
    Put([&view] { return view.selectedText(); });
}

void ClipboardCommands::OfferToClearLargeText() {
    if (!platform::ClipboardTextLongerThan(kLargeClipboardText)) return;
    platform::PlayBeep(platform::Beep::Asterisk);
    if (messages::Show(window_, messages::Type::Warning, texts::kLargeClipboardQuestion,
                       messages::Buttons::YesNo) == messages::Answer::Yes &&
        !platform::ClearClipboard()) {
        Warn(texts::kClipboardClearFailed);
    }
}

bool ClipboardCommands::SizeAccepted(std::uint64_t codeUnits, std::uint64_t utf8BytesPerUnit) {
    if (codeUnits > limit_) {
        Warn(texts::kCopyTooLong.arg(Grouped(codeUnits), Grouped(limit_)));
        return false;
    }
    // The clipboard holds the text in both forms it serves: UTF-16 (two bytes
    // a code unit) and UTF-8.
    const std::uint64_t need = codeUnits * (2 + utf8BytesPerUnit);
    const std::uint64_t avail = platform::AvailableMemory();
    if (need > avail) {
        const auto mb = [](std::uint64_t bytes) { return Grouped((bytes + (1u << 20) - 1) >> 20); };
        Warn(texts::kCopyTooLarge.arg(Grouped(codeUnits), mb(need), mb(avail)));
        return false;
    }
    return true;
}

template <typename Build>
void ClipboardCommands::Put(Build&& build) {
    bool put = false;
    try {
        put = platform::SetClipboardText(build());
    } catch (const std::bad_alloc&) {
        // What was made is freed again, and the clipboard holds what it held.
        Warn(texts::kCopyOutOfMemory);
        return;
    }
    if (!put) Warn(texts::kClipboardFailed);
}

void ClipboardCommands::Warn(const QString& text) {
    messages::Show(window_, messages::Type::Warning, text, messages::Buttons::Ok);
}

}  // namespace narabio
