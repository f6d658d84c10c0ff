#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace narabio {

// The symbols an entry can hold during one work session: the code units of the
// source string, the ten digits and "-" (at most 21 different ones). Each symbol
// has a rank from 1 to size() in ascending code-unit order; rank 0 means "no
// more code units". Ranks fit 5 bits, so up to 31 symbols can be held (enough to
// merge the alphabets of two source strings).
class Alphabet {
  public:
    static constexpr int kMaxSymbols = 31;

    // Digits and "-" only.
    Alphabet();
    // letters plus digits and "-"; code units past the 31st different one are ignored.
    explicit Alphabet(std::u16string_view letters);
    // All symbols in rank order.
    std::u16string_view units() const {
        return {units_.data() + 1, static_cast<std::size_t>(size_)};
    }

    int size() const { return size_; }
    // 0 when the code unit is not part of the alphabet.
    int rankOf(char16_t unit) const;
    // The code unit of a rank from 1 to size().
    char16_t unitOf(int rank) const { return units_[static_cast<std::size_t>(rank)]; }
    bool contains(char16_t unit) const { return rankOf(unit) != 0; }

    bool operator==(const Alphabet& other) const = default;

  private:
    std::array<char16_t, kMaxSymbols + 1> units_{};  // units_[rank], units_[0] unused
    int size_ = 0;
};

}  // namespace narabio
