#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/EntryList.h"
#include "engine/WindowOps.h"

namespace narabio {

// Controls whose state the command layer sets or reads.
enum class Control {
    Panel7,  // input area
    sbPM,
    sbPM2,
    sbcom,
    sbCir,
    sbJuz,
    sbFuk,
    sbDIC,
    sbOne,
    sbAll,
    sbNon,
    sbAdj,
    sbawy,
    SBinit,
    sbUndo,
    SBCopyAll,
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb clBlue{0, 0, 255};
inline constexpr Rgb clMaroon{128, 0, 0};
inline constexpr Rgb clRed{255, 0, 0};
inline constexpr Rgb clBlack{0, 0, 0};

// The window operations the command layer needs, on top of the engine's.
class ControlWindow : public WindowOps {
  public:
    // Enabled flag of a control (Panel7 included) and its read-back.
    virtual void setControlEnabled(Control c, bool enabled) = 0;
    virtual bool controlEnabled(Control c) = 0;
    // Pressed (down) state of the generation buttons sbPM and sbPM2.
    virtual void setControlDown(Control c, bool down) = 0;
    virtual bool controlDown(Control c) = 0;
    // Caption of a button, as the history line uses it.
    virtual std::u16string caption(Control c) = 0;

    // Count buttons sbNo[i], i from 1 to 10.
    virtual void setCountButtonEnabled(int i, bool enabled) = 0;
    virtual void setCountButtonColor(int i, Rgb colour) = 0;

    // The double-arrow pictures Image2, Image3 and Image5.
    virtual void setDoubleArrowsVisible(bool visible) = 0;

    // Caption of Label2 (the work-steps text).
    virtual void setWorkSteps(std::u16string_view text) = 0;
    // Visibility of labelP2 ("しばらくお待ちください．").
    virtual void setPleaseWaitVisible(bool visible) = 0;

    // History panel rireki, one line per snapshot (lines counted from 0).
    virtual void appendHistoryLine(std::u16string_view line) = 0;
    virtual std::u16string historyLine(int index) = 0;
    virtual int historyLineCount() = 0;
    virtual void deleteHistoryLine(int index) = 0;
    virtual void clearHistoryPanel() = 0;

    // Results panel memo1 (clearing it is WindowOps::clearResults).
    virtual void setResultsColor(Rgb colour) = 0;
    // Shows the list, one line per entry; the panel keeps a shared copy.
    virtual void showResults(const EntryList& list) = 0;
    virtual std::int64_t resultsLineCount() = 0;

    // Thousands separator of the user's number format ("," in Japanese).
    virtual std::u16string thousandsSeparator() = 0;
};

}  // namespace narabio
