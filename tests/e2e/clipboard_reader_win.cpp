// Prints the Windows clipboard's Unicode text (CF_UNICODETEXT) as UTF-8 to
// standard output, byte for byte: its CR LF line ends are kept, which wine
// turns into LF on their way to the X clipboard. Prints nothing when the
// clipboard holds no text. Exit status 0, or 1 when the clipboard cannot be
// opened.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    // Raw bytes: the C runtime would add a CR before every LF in text mode.
    _setmode(_fileno(stdout), _O_BINARY);
    bool opened = false;
    for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
        opened = OpenClipboard(nullptr) != 0;
        if (!opened) Sleep(20);
    }
    if (!opened) return 1;
    std::string utf8;
    if (const HANDLE handle = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(handle))) {
            const std::size_t room = GlobalSize(handle) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < room && text[length] != L'\0') ++length;
            if (length > 0) {
                const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                                                      nullptr, 0, nullptr, nullptr);
                utf8.resize(static_cast<std::size_t>(bytes));
                WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes,
                                    nullptr, nullptr);
            }
            GlobalUnlock(handle);
        }
    }
    CloseClipboard();
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
