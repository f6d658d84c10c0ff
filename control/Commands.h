#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "control/ControlWindow.h"
#include "engine/Engine.h"

namespace narabio {

// Enabled flags of the ten operation buttons, in this order.
struct Tbuttonstate {
    bool com = false;
    bool cir = false;
    bool juz = false;
    bool fuk = false;
    bool dic = false;
    bool one = false;
    bool all = false;
    bool non = false;
    bool adj = false;
    bool awy = false;
    bool operator==(const Tbuttonstate&) const = default;
};

inline constexpr std::u16string_view kStepsProcess = u"処理 → 表示";
inline constexpr std::u16string_view kStepsExtract = u"抽出 → 表示";

// Shown when the results panel could not take the whole list.
inline constexpr std::u16string_view kNotAllShownText =
    u"全データを表示することができませんでした．";
// Shown when a step is clicked while the history already holds its last snapshot.
inline constexpr std::u16string_view kHistoryFullText =
    u"履歴が一杯です（最大 101 段階）。"
    u"［戻る］で段階を減らすか、［初期化］でやり直してから操作してください。";

// n formatted as "%7.0n": digits grouped in threes with the separator, no
// decimals, left-padded with spaces to at least 7 characters.
std::u16string FormatCount(std::uint64_t n, std::u16string_view separator);

// Command availability, history with undo and reset, and the twelve command
// handlers. Reaches the window only through ControlWindow.
class Commands {
  public:
    static constexpr int kMaxSnapshots = 101;

    Commands(Engine& engine, ControlWindow& window);
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // Availability.
    Tbuttonstate btnstate;
    void SetButtonState(bool com, bool cir, bool juz, bool fuk, bool dic, bool one, bool all,
                        bool non, bool adj, bool awy);
    void ApplyButtonState(const Tbuttonstate& state);
    void GetButtonState(Tbuttonstate& state);
    void EnableWorkButtons();
    void DisableWorkButtons();
    void Edit1Enter();
    void Edit1Change();
    void sbNoClick();

    // History.
    std::array<EntryList, kMaxSnapshots> Blist;
    std::array<std::unique_ptr<Tbuttonstate>, kMaxSnapshots> BtnList;
    int ListPt = -1;
    void AddHistoryLine(std::u16string_view caption);
    void PushHistory();
    void PushAndShow(EntryList& list);
    void PopHistory();
    void ClearHistory();
    void ResetAll();
    void SBinitClick();
    void sbUndoClick();

    // Results display.
    void ShowList(const EntryList& list);

    // Command handlers.
    void sbPMClick();
    void sbPM2Click();
    void sbcomClick();
    void sbCirClick();
    void sbJuzClick();
    void sbFukClick();
    void sbDICClick();
    void sbOneClick();
    void sbAllClick();
    void sbNonClick();
    void sbAdjClick();
    void sbawyClick();

    Engine& engine() { return engine_; }

  private:
    // True when the history has room for one more step; otherwise tells the
    // user (with a beep) and returns false.
    bool HistoryHasRoom();
    void RunGeneration(bool withRepetition, Control self, std::initializer_list<Control> closes);
    void RunOperation(Control self, bool needsList, std::u16string_view steps,
                      bool (*operation)(Engine&, EntryList&), std::initializer_list<Control> closes,
                      bool masks = false);

    Engine& engine_;
    ControlWindow& window_;
};

}  // namespace narabio
