#pragma once

// Texts between the layers: the engine and the command layer speak UTF-16 in
// standard strings, the window in QString.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace narabio {

inline QString ToQ(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

inline std::u16string FromQ(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}

}  // namespace narabio
