#pragma once

// Shared by the command-layer tests: the window, the engine and the command
// layer started as the program starts them, the captions the tests expect,
// and button states built by name.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "control/Commands.h"
#include "engine/Engine.h"
#include "tests/support/ScriptedControlWindow.h"
#include "tests/support/Text.h"

namespace narabio::testing {

// The captions of the twelve command buttons, as the user reads them: five
// full-width characters, filled up with U+3000.
inline std::u16string CaptionOf(Control c) {
    // clang-format off
    switch (c) {
        case Control::sbPM:  return u"順\u3000\u3000列\u3000";
        case Control::sbPM2: return u"重複順列\u3000";
        case Control::sbcom: return u"組合せ化\u3000";
        case Control::sbCir: return u"円順列化\u3000";
        case Control::sbJuz: return u"数珠順列化";
        case Control::sbFuk: return u"文字覆面化";
        case Control::sbDIC: return u"辞書順整列";
        case Control::sbOne: return u"単 一 化\u3000";
        case Control::sbAll: return u"全文字使用";
        case Control::sbNon: return u"完全不一致";
        case Control::sbAdj: return u"同文字隣接";
        case Control::sbawy: return u"同文字分離";
        default:             return u"?";
    }
    // clang-format on
}

// The ten operation buttons, in the field order of Tbuttonstate.
inline const std::vector<Control> kOperationButtons = [] {
    std::vector<Control> v;
    for (const CommandRow& row : kCommandTable) {
        if (!row.generates()) v.push_back(row.control);
    }
    return v;
}();

// The window, the engine and the command layer, started the way the program
// starts: input phase, then the source edit takes the focus.
class Session {
  public:
    ScriptedControlWindow window;
    Engine engine{window};
    Commands commands{engine, window};

    Session() {
        window.onSourceWritten = [this] { commands.Edit1Change(); };
        commands.DisableWorkButtons();
        commands.ResetAll();
        commands.Edit1Enter();
    }

    // A click as the user makes it: a generation button is left pressed before
    // its handler runs.
    void click(Control c) {
        if (const CommandRow* row = FindCommand(c)) {
            if (row->generates()) window.down[c] = true;
            commands.Run(*row);
        } else if (c == Control::SBinit) {
            commands.SBinitClick();
        } else if (c == Control::sbUndo) {
            commands.sbUndoClick();
        }
    }
    void clickCount(int i) {
        window.downButton = i;
        commands.sbNoClick();
    }
    void type(std::u16string_view text) { window.setSourceText(text); }
    // Source text and count, then one generation.
    void generate(std::u16string_view text, int count, bool withRepetition) {
        type(text);
        clickCount(count);
        click(withRepetition ? Control::sbPM2 : Control::sbPM);
    }

    Tbuttonstate buttons() {
        Tbuttonstate s;
        commands.GetButtonState(s);
        return s;
    }
    std::vector<std::u16string> list() const { return engine.PList.entries(); }
    int listPt() const { return commands.ListPt(); }
    const Snapshot& snapshot(int k) const { return commands.history()[k]; }
};

// A state with exactly the listed operation buttons enabled.
inline Tbuttonstate Open(std::initializer_list<Control> open) {
    Tbuttonstate s;
    for (Control c : open) {
        if (const CommandRow* row = FindCommand(c); row && row->flag) s.*row->flag = true;
    }
    return s;
}

inline Tbuttonstate AllOpen() {
    return Tbuttonstate{true, true, true, true, true, true, true, true, true, true};
}

// " " + caption + " " + count field.
inline std::u16string HistoryLine(Control c, std::u16string_view countField) {
    return u" " + CaptionOf(c) + u" " + std::u16string(countField);
}

}  // namespace narabio::testing
