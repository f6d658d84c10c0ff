#pragma once

// The window's copy commands ("順列コピー" and the results panel's "コピー" and
// "すべてコピー"), the text form of a list they copy, and the question about a
// large clipboard text when the window closes.

#include <QString>
#include <cstdint>

#include "engine/EntryList.h"

class QWidget;

namespace narabio {

class ResultsView;

// The longest text, in code units, that the copy commands put on the clipboard
// unless the window sets another limit (ClipboardCommands::setLimit); nor do
// assistive technologies get a longer text of the results panel in one piece.
inline constexpr std::uint64_t kCopyLimit = std::uint64_t{256} << 20;

// The text form of a list (every entry followed by CR LF), built in one piece.
QString ListTextForm(const EntryList& list);

// The most bytes one code unit of a text written in the alphabet takes in the
// text's UTF-8 form (a surrogate pair takes four, CR and LF one each).
std::uint64_t Utf8BytesPerUnit(const Alphabet& alphabet);

class ClipboardCommands {
  public:
    // Messages open over window.
    explicit ClipboardCommands(QWidget* window) : window_(window) {}

    // Texts longer than this many code units are not put on the clipboard.
    void setLimit(std::uint64_t codeUnits) { limit_ = codeUnits; }
    std::uint64_t limit() const { return limit_; }

    // Copies the text form of the list.
    void CopyList(const EntryList& list);
    // Copies the panel's selection; nothing when none is made.
    void CopySelection(const ResultsView& view);
    // When the clipboard holds a large text, offers to clear it.
    void OfferToClearLargeText();

  private:
    // Refuses, with a message, a text too long or too large for the memory
    // left; the text takes at most utf8BytesPerUnit bytes a code unit in UTF-8.
    bool SizeAccepted(std::uint64_t codeUnits, std::uint64_t utf8BytesPerUnit);
    // Builds the text and puts it on the clipboard; running out of memory on
    // the way refuses the copy with a message and leaves the clipboard alone.
    template <typename Build>
    void Put(Build&& build);
    void Warn(const QString& text);

    QWidget* window_;
    std::uint64_t limit_ = kCopyLimit;
};

}  // namespace narabio
