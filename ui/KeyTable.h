#pragma once

// The window's keys, one row each: the control a key presses, by its object
// name, and the key in Qt's portable text ("Alt+P"). Every command button and
// every count button has one; the logo's key opens the about message. Each
// key works only while its control is open, and each is its control's
// accessible key binding. Besides these, Return in the source edit presses
// 順　　列 as well, and F1 interrupts a running command.
//
// Keys are Alt with a letter or a digit, or Ctrl+Z: none of them edits the
// source edit, which has the focus whenever the input area is open. A new key
// goes into this table and must not be one of kReservedKeys.

#include <string_view>

namespace narabio {

struct KeyRow {
    const char* object;    // the control's object name
    std::string_view key;  // the key, in QKeySequence's portable text
};

// clang-format off
inline constexpr KeyRow kKeyTable[] = {
    // The counts: Alt+1 to Alt+9, and Alt+0 for 10.
    {"sbNo1",     "Alt+1"},
    {"sbNo2",     "Alt+2"},
    {"sbNo3",     "Alt+3"},
    {"sbNo4",     "Alt+4"},
    {"sbNo5",     "Alt+5"},
    {"sbNo6",     "Alt+6"},
    {"sbNo7",     "Alt+7"},
    {"sbNo8",     "Alt+8"},
    {"sbNo9",     "Alt+9"},
    {"sbNo10",    "Alt+0"},
    // The generations.
    {"sbPM",      "Alt+P"},  // Permutations
    {"sbPM2",     "Alt+R"},  // with Repetition
    // The rewrites.
    {"sbcom",     "Alt+K"},  // Kumiawase: combination
    {"sbCir",     "Alt+O"},  // a circle
    {"sbJuz",     "Alt+J"},  // Juzu: necklace
    {"sbFuk",     "Alt+M"},  // Mask
    // The sort and the filters.
    {"sbDIC",     "Alt+D"},  // Dictionary
    {"sbOne",     "Alt+U"},  // Unique
    {"sbAll",     "Alt+A"},  // All letters
    {"sbNon",     "Alt+N"},  // No match
    {"sbAdj",     "Alt+T"},  // Together
    {"sbawy",     "Alt+W"},  // aWay
    // Reset, undo, copy and the about message.
    {"SBinit",    "Alt+I"},  // Initial state
    {"sbUndo",    "Ctrl+Z"},
    {"SBCopyAll", "Alt+C"},  // Copy
    {"Image1",    "Alt+V"},  // Version
};
// clang-format on

// Keys kept for what the window is yet to have: Alt+S opens the explanation
// (説明) from the results panel, Alt+E is kept free beside it.
inline constexpr std::string_view kReservedKeys[] = {"Alt+S", "Alt+E"};

}  // namespace narabio
