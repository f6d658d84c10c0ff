/*
 * Shared groundwork for the operations on the work list: it takes over the input, switches the
 * window between busy and idle, polls for an interruption and weighs memory before buffers are
 * made. BeginWork and EndWork bracket an operation, and both clear the count of quiet polls that
 * CheckAbort and CheckAbortInPass use up in between. The memory checks first wait for buffers that
 * are still being given back, then compare the padded need with what the window reports.
 * UseWorkers sets a worker cap from the same figures, and EndWork lifts it.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

namespace narabio {

namespace {

// Rounds up to whole units of 2^20 bytes, so 1 byte shows as 1 MB and only 0 bytes as 0 MB.
std::u16string MegaBytes(std::uint64_t bytes) {
    return GroupedNumber((bytes + (1u << 20) - 1) >> 20) + u" MB";
}

std::u16string TooLittleMemoryText(std::uint64_t count, std::uint64_t need, std::uint64_t avail) {
    return u"メモリーが足りないため、この処理を始められません（" + GroupedNumber(count) +
           u" 個の順列に約 " + MegaBytes(need) + u" が必要ですが、使えるのは約 " +
           MegaBytes(avail) +
           u" です）。ほかのプログラムを終了してメモリーを空けるか、文字の数か並べる個数を減らして"
           u"ください。";
}

const std::u16string& OutOfMemoryText() {
    // Built on the first call and handed out by reference, so later calls allocate nothing.
    static const std::u16string t =
        u"処理の途中でメモリーが足りなくなったため、処理を取りやめました。一覧は処理の前のまま"
        u"です。";
    return t;
}

}  // namespace

std::uint64_t PermutationCount(int n, int k, bool withRepetition) {
    if (n < 0 || k < 0) return 0;
    std::uint64_t count = 1;
    if (withRepetition) {
        if (n == 0) return 0;
        for (int i = 0; i < k; ++i) count *= static_cast<std::uint64_t>(n);
        return count;
    }
    if (k > n) return 0;
    // Multiplies the k factors from n downwards: n = 5, k = 3 gives 5 * 4 * 3 = 60. With k = 0 the
    // product stays 1, the one empty arrangement.
    for (int i = 0; i < k; ++i) count *= static_cast<std::uint64_t>(n - i);
    return count;
}

std::uint64_t MemoryWithRoom(std::uint64_t bytes) {
    // Adds a sixteenth and 16 MiB: 160 MiB becomes 160 + 10 + 16 = 186 MiB.
    return bytes + bytes / 16 + (std::uint64_t{16} << 20);
}

std::u16string GroupedNumber(std::uint64_t n, std::u16string_view separator) {
    const std::string digits = std::to_string(n);
    std::u16string out;
    const std::size_t len = digits.size();
    for (std::size_t i = 0; i < len; ++i) {
        // A separator goes in wherever the digits left are a multiple of three: the 7 digits of
        // 3628800 get one at i = 1 and i = 4.
        if (i > 0 && (len - i) % 3 == 0) out.append(separator);
        out.push_back(static_cast<char16_t>(digits[i]));
    }
    return out;
}

Engine::Engine(WindowOps& window) : window_(window) {}

// ---------------------------------------------------------------------------
// Input and the busy state

void Engine::ReadInput() {
    useno = 4;
    // There is no early exit, so the highest button that is down wins; 4 stands when none is.
    for (int i = 1; i <= 10; ++i) {
        if (window_.countButtonDown(i)) useno = i;
    }
    const std::u16string text = window_.sourceText();
    letter = text.substr(0, std::min<std::size_t>(text.size(), 10));
    if (letter != text) {
        // Writing the edit runs its change handling, which reads the input
        // once more; that nested reading finds nothing left to shorten. It
        // also assigns letter again, so the edit is handed a copy of its own:
        // a view of letter could dangle while the window still reads it.
        const std::u16string shortened = letter;
        window_.setSourceText(shortened);
    }
    // Must be set before HasSameLetters runs, which takes its range from letterno.
    letterno = static_cast<int>(letter.size());
    window_.setPMEnabled(letterno >= useno);
    window_.setPM2Enabled(!HasSameLetters());
}

bool Engine::HasSameLetters() {
    if (letterno < 2) return false;
    const std::u16string text = window_.sourceText();
    // The text is fetched afresh and may be shorter than letterno, so the smaller length bounds
    // the indexes.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(letterno), text.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (text[i] == text[j]) return true;
        }
    }
    return false;
}

void Engine::BeginWork(std::u16string_view word) {
    quiet_ = 0;
    window_.setF1HintVisible(true);
    window_.setStepLabel(word);
    window_.setBusyCursor(true);
    window_.processPendingMessages();
}

void Engine::EndWork() {
    parallel::LimitWorkers(0);
    quiet_ = 0;
    window_.setF1HintVisible(false);
    window_.setStepLabel(u"");
    window_.setBusyCursor(false);
}

bool Engine::CheckAbort() {
    // If quietPolls gave 3, the next three calls return here and the fourth reads the latch again.
    if (quiet_ > 0) {
        --quiet_;
        return false;
    }
    if (!window_.readF1Latch()) {
        quiet_ = window_.quietPolls();
        return false;
    }
    window_.beep();
    const bool ok = window_.askWarning(kAbortQuestion);
    // Whatever the answer was, the next poll reads the latch at once.
    quiet_ = 0;
    return ok;
}

bool Engine::CheckAbortInPass() {
    if (!passPolls_) return false;
    if (quiet_ >= kPassBlock) {
        quiet_ -= static_cast<std::uint32_t>(kPassBlock);
        return false;
    }
    // Less than a whole block of quiet polls is left. Without dropping it, CheckAbort would merely
    // count it down by one and skip the latch.
    quiet_ = 0;
    return CheckAbort();
}

std::u16string Engine::MemoryShortage(std::uint64_t entries, std::uint64_t bytesNeeded) {
    // What an earlier operation still gives back counts as free: it is waited for.
    leftovers_.wait(PassPoll());
    const std::uint64_t avail = window_.availableMemory();
    // The padded figure replaces the parameter, so the warning names the same amount that the
    // comparison used.
    bytesNeeded = MemoryWithRoom(bytesNeeded);
    if (bytesNeeded <= avail) return {};
    return TooLittleMemoryText(entries, bytesNeeded, avail);
}

bool Engine::RefusedForMemory(std::uint64_t entries, std::uint64_t bytesNeeded) {
    const std::u16string text = MemoryShortage(entries, bytesNeeded);
    if (text.empty()) return false;
    window_.showWarning(text);
    return true;
}

bool Engine::StartWork(std::u16string_view word) {
    try {
        BeginWork(word);
    } catch (const std::bad_alloc&) {
        // The window could not repaint for want of memory; nothing has been
        // touched yet.
        return AbandonForMemory();
    }
    return true;
}

bool Engine::UseWorkers(std::uint64_t entries, std::uint64_t bytesNeeded) {
    parallel::LimitWorkers(0);
    if (!parallel::UseFor(entries)) return false;
    const int wanted = parallel::WorkersFor(entries);
    const std::uint64_t perThread = window_.threadMemory();
    // Threads that cost nothing need no memory check, and the division below never sees a zero.
    if (perThread == 0) {
        parallel::LimitWorkers(wanted);
        return wanted > 1;
    }
    leftovers_.wait(PassPoll());
    const std::uint64_t avail = window_.availableMemory();
    const std::uint64_t need = MemoryWithRoom(bytesNeeded);
    // Also keeps the unsigned avail - need below from wrapping round.
    if (need > avail) return false;
    // Threads that are running already cost nothing more.
    const std::uint64_t beside =
        static_cast<std::uint64_t>(parallel::RunningWorkers()) + (avail - need) / perThread;
    // With 2 workers running, room for 6 more and 12 wanted, the cap is 8. The minimum is taken in
    // 64 bits, so the cast to int only sees a value no larger than wanted.
    const int workers =
        static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), beside));
    parallel::LimitWorkers(workers);
    return workers > 1;
}

bool Engine::AbandonForMemory() {
    // The list has not been touched: results are only put in place at the end.
    window_.setProgressPosition(0);
    // The busy state ends before the warning is shown, so the message does not appear under the
    // busy cursor.
    EndWork();
    window_.showWarning(OutOfMemoryText());
    return false;
}

bool Engine::EndWorkThenResetProgress(bool interrupted) {
    EndWork();
    window_.setProgressPosition(0);
    return !interrupted;
}

}  // namespace narabio
