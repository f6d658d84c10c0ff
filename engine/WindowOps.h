#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace narabio {

// The window operations the engine needs. The Qt window implements them with
// real widgets; the tests implement them with a recording fake.
class WindowOps {
  public:
    virtual ~WindowOps() = default;

    // Progress bar ProBar: range 0..maximum and position. Called per entry, so
    // an implementation stores the value and draws it when it repaints.
    virtual void setProgressMax(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    // Caption of labelP (the step word); empty clears it.
    virtual void setStepLabel(std::u16string_view text) = 0;
    // Visibility of labelm ("F1キーで処理を中断").
    virtual void setF1HintVisible(bool visible) = 0;
    // Application-wide cursor: hourglass while busy, arrow otherwise.
    virtual void setBusyCursor(bool busy) = 0;
    // Lets the window repaint what is queued; runs no command or input handler.
    virtual void processPendingMessages() = 0;
    // True when F1 went down since the previous read; the read clears the latch.
    // Called once per entry or per node of the generation tree, so it must be cheap.
    virtual bool readF1Latch() = 0;
    // How many of the reads that follow a read that returned false are known to
    // return false as well (the latch can only be set while the window handles
    // its events, which it does inside a read). The engine then counts those
    // polls without calling. 0: every poll calls readF1Latch.
    virtual std::uint32_t quietPolls() { return 0; }
    // The system's exclamation sound.
    virtual void beep() = 0;
    // Modal warning box with OK and Cancel, OK the default; true when OK closed it.
    virtual bool askWarning(std::u16string_view text) = 0;
    // Modal warning box with one OK button (refused or failed operations).
    virtual void showWarning(std::u16string_view text) = 0;

    // Source edit Edit1. Writing it runs the edit's change handling.
    virtual std::u16string sourceText() = 0;
    virtual void setSourceText(std::u16string_view text) = 0;
    // Whether count button sbNo[i] (i from 1 to 10) is down.
    virtual bool countButtonDown(int i) = 0;
    // Enabled flags of the generation buttons sbPM and sbPM2.
    virtual void setPMEnabled(bool enabled) = 0;
    virtual void setPM2Enabled(bool enabled) = 0;
    // Empties the results panel memo1.
    virtual void clearResults() = 0;

    // Bytes of memory the program may still take now; UINT64_MAX when unknown.
    virtual std::uint64_t availableMemory() = 0;
    // Bytes of that figure that each worker thread not yet running takes once
    // it starts (its stack, its heap); 0 when threads cost nothing worth counting.
    virtual std::uint64_t threadMemory() { return 0; }
};

}  // namespace narabio
