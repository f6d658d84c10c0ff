#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/EntryList.h"
#include "engine/WindowOps.h"

namespace narabio {

// Controls whose state the command layer sets or reads, by the names the
// window gives them.
enum class Control {
    Panel7,     // the input area: source edit, count buttons, generation buttons
    sbPM,       // generation: permutations, "順　　列　"
    sbPM2,      // generation: permutations with repetition, "重複順列　"
    sbcom,      // rewrite to combinations (letters sorted), "組合せ化　"
    sbCir,      // rewrite to circular permutations (least rotation), "円順列化　"
    sbJuz,      // rewrite to necklace permutations (juzu: rosary), "数珠順列化"
    sbFuk,      // masking: letters replaced by digits (fukumen: mask), "文字覆面化"
    sbDIC,      // dictionary sort, "辞書順整列"
    sbOne,      // single-ising: repeated entries dropped, "単 一 化　"
    sbAll,      // filter: entries that use every letter, "全文字使用"
    sbNon,      // filter: entries that match the source at no position, "完全不一致"
    sbAdj,      // filter: equal letters all adjacent, "同文字隣接"
    sbawy,      // filter: equal letters never adjacent (away), "同文字分離"
    SBinit,     // reset to the input phase, "初期化"
    sbUndo,     // undo the last step, "戻る"
    SBCopyAll,  // copy the work list, "順列コピー"
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::SBCopyAll) + 1;

// The window's object names of the controls, in the order of Control.
inline constexpr const char* kControlNames[kControlCount] = {
    "Panel7", "sbPM",  "sbPM2", "sbcom", "sbCir", "sbJuz",  "sbFuk",  "sbDIC",
    "sbOne",  "sbAll", "sbNon", "sbAdj", "sbawy", "SBinit", "sbUndo", "SBCopyAll",
};

constexpr const char* ControlName(Control c) { return kControlNames[static_cast<std::size_t>(c)]; }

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

    // Count buttons sbNo[i], i from 1 to 10.
    virtual void setCountButtonEnabled(int i, bool enabled) = 0;
    virtual void setCountButtonColor(int i, Rgb colour) = 0;

    // The double-arrow pictures Image2, Image3 and Image5.
    virtual void setDoubleArrowsVisible(bool visible) = 0;

    // Caption of Label2 (the work-steps text).
    virtual void setWorkSteps(std::u16string_view text) = 0;
    // Visibility of labelP2 ("しばらくお待ちください．").
    virtual void setPleaseWaitVisible(bool visible) = 0;

    // History panel rireki (rireki: history): it shows one line per snapshot,
    // lines counted from 0, and is never read back.
    virtual void appendHistoryLine(std::u16string_view line) = 0;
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
