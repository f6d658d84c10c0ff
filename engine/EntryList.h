#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Alphabet.h"

namespace narabio {

// One entry packed into one word: the ranks of its code units, 5 bits each,
// left-aligned (the first code unit in bits 63..59), zero bits after the last.
// Comparing two words as unsigned integers is the ordinal comparison of the
// two strings, a proper prefix first.
using EntryWord = std::uint64_t;

inline constexpr int kSymbolBits = 5;
inline constexpr int kMaxEntryLength = 12;
// Bytes one entry takes in a list.
inline constexpr std::uint64_t kEntryBytes = sizeof(EntryWord);

// Number of code units of a packed entry.
inline int EntryLength(EntryWord w) {
    if (w == 0) return 0;
    return (64 - std::countr_zero(w) + kSymbolBits - 1) / kSymbolBits;
}
// Rank of the code unit at 0-based position pos (0 past the end).
inline int EntrySymbol(EntryWord w, int pos) {
    return static_cast<int>((w >> (64 - kSymbolBits * (pos + 1))) & 0x1F);
}
// The word with the rank put at 0-based position pos (the position must be free).
inline EntryWord WithSymbol(EntryWord w, int pos, int rank) {
    return w | (static_cast<EntryWord>(rank) << (64 - kSymbolBits * (pos + 1)));
}

// Packs a string; every code unit must belong to the alphabet and the string
// must hold at most kMaxEntryLength code units (throws std::invalid_argument).
EntryWord EncodeEntry(const Alphabet& alphabet, std::u16string_view text);
std::u16string DecodeEntry(const Alphabet& alphabet, EntryWord w);

// Calls unit(c) with each code unit of w in order: the one walk back from a
// packed entry to its text, shared by every text form of an entry or a list.
template <typename Unit>
void ForEachUnit(const Alphabet& alphabet, EntryWord w, Unit&& unit) {
    for (int pos = 0; pos < kMaxEntryLength; ++pos) {
        const int rank = EntrySymbol(w, pos);
        if (rank == 0) break;
        unit(alphabet.unitOf(rank));
    }
}

// Leaves new elements uninitialised, so that a buffer can be sized first and
// filled afterwards without being cleared in between.
template <typename T>
struct UninitAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(p)) U;
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }
};

using WordVector = std::vector<EntryWord, UninitAllocator<EntryWord>>;

// An ordered list of entries with the alphabet they are written in. Copies are
// O(1) and share the entries until one side changes (copy on write).
class EntryList {
  public:
    EntryList();
    explicit EntryList(std::shared_ptr<const Alphabet> alphabet);
    EntryList(std::shared_ptr<const Alphabet> alphabet, WordVector words);
    EntryList(std::shared_ptr<const Alphabet> alphabet, const std::vector<EntryWord>& words);

    // For tests and tools: packs each string with the alphabet.
    static EntryList FromStrings(std::shared_ptr<const Alphabet> alphabet,
                                 const std::vector<std::u16string>& entries);

    std::size_t size() const { return words_ ? words_->size() : 0; }
    bool empty() const { return size() == 0; }
    EntryWord word(std::size_t i) const { return (*words_)[i]; }
    std::span<const EntryWord> words() const;

    const Alphabet& alphabet() const { return *alphabet_; }
    const std::shared_ptr<const Alphabet>& alphabetPtr() const { return alphabet_; }

    std::u16string entry(std::size_t i) const { return DecodeEntry(*alphabet_, word(i)); }
    std::vector<std::u16string> entries() const;

    // Every entry followed by CR LF; an empty list gives the empty text.
    std::u16string textForm() const;
    // Length of textForm() in code units, computed without building it.
    std::uint64_t textFormLength() const;

    // Content changes. Each one first detaches the storage if it is shared.
    void clear();
    void reserve(std::size_t n);
    void append(EntryWord w);
    void setAlphabet(std::shared_ptr<const Alphabet> alphabet);
    // Direct access to the entries for the engine's bulk work (detaches first).
    WordVector& editWords();

    bool sharesStorageWith(const EntryList& other) const {
        return words_ && words_ == other.words_;
    }

  private:
    void detach();

    std::shared_ptr<const Alphabet> alphabet_;
    std::shared_ptr<WordVector> words_;
};

}  // namespace narabio
