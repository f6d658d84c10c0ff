#pragma once

// The scripted window with the controls of the command layer: their enabled
// and pressed states, the count buttons, the pictures, the work-steps text,
// the history panel and the results panel. Every change is logged as well.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/CommandTable.h"
#include "control/ControlWindow.h"
#include "tests/support/ScriptedWindow.h"

namespace narabio {

// For readable failures of EXPECT_EQ on these.
void PrintTo(Control c, std::ostream* os);
void PrintTo(const Tbuttonstate& s, std::ostream* os);

}  // namespace narabio

namespace narabio::testing {

// The enabled buttons of a state, "{com cir dic}".
std::string Describe(const Tbuttonstate& s);

// A colour as the log keeps it, 0xRRGGBB.
constexpr std::int64_t Packed(Rgb c) { return c.r << 16 | c.g << 8 | c.b; }

class ScriptedControlWindow : public ScriptedWindowT<ControlWindow> {
  public:
    // Starts with every control enabled and up, the count buttons enabled and
    // black. The per-entry calls (polls and the progress bar) are only
    // counted, not logged.
    ScriptedControlWindow();

    // ---- script ----
    std::u16string separator = u",";
    std::optional<std::int64_t> resultsCapacity;  // lines the results panel can take

    // ---- state ----
    std::map<Control, bool> enabled;
    std::map<Control, bool> down;
    std::array<bool, 11> countEnabled{};  // the count buttons sbNo[1..10]
    std::array<Rgb, 11> countColour{};
    bool arrowsVisible = true;            // the double arrows Image2, Image3, Image5
    std::u16string workSteps;             // Label2, the work-steps text
    bool pleaseWaitVisible = false;       // labelP2, "しばらくお待ちください．"
    std::vector<std::u16string> history;  // the history panel rireki, a line each
    EntryList results;                    // what the results panel memo1 shows
    std::int64_t resultsLines = 0;
    Rgb resultsColour = clBlack;

    bool idle() const { return ScriptedWindowT::idle() && !pleaseWaitVisible; }
    // Whether the user can click the control or the count button now.
    bool reachable(Control c) const;
    bool countReachable(int i) const;

    // The log of the display's stages: the results panel, the busy state, the
    // labels and the messages.
    std::vector<Event> displayCalls() const;
    // The changes of enabled flags, pressed states, the pictures, the panels
    // and the labels, in the order they were made, as "enable SBinit 1".
    std::vector<std::string> trail() const;

    // ---- ControlWindow: what the window answers ----
    bool controlDown(Control c) override { return down.at(c); }
    bool controlEnabled(Control c) override { return enabled.at(c); }
    std::int64_t resultsLineCount() override { return resultsLines; }
    std::u16string thousandsSeparator() override { return separator; }

    // ---- ControlWindow, and the WindowOps that set controls: what is recorded ----
    void appendHistoryLine(std::u16string_view line) override;
    void clearHistoryPanel() override;
    void clearResults() override;
    void deleteHistoryLine(int index) override;
    void setControlDown(Control c, bool d) override;
    void setControlEnabled(Control c, bool e) override;
    void setCountButtonColor(int i, Rgb colour) override;
    void setCountButtonEnabled(int i, bool e) override;
    void setDoubleArrowsVisible(bool visible) override;
    void setPleaseWaitVisible(bool visible) override;
    void setPM2Enabled(bool e) override;
    void setPMEnabled(bool e) override;
    void setResultsColor(Rgb colour) override;
    void setWorkSteps(std::u16string_view text) override;
    void showResults(const EntryList& list) override;
};

}  // namespace narabio::testing
