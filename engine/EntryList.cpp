/*
 * Packs text entries into 64-bit words, keeps them as a list and turns them back into text. The
 * list's alphabet maps code units to ranks on the way in and back on the way out. Copied lists
 * share one word vector, so the methods that write to it call detach first. Null storage means an
 * empty list, which words() turns into an empty span for the text methods.
 */
#include "engine/EntryList.h"

#include <stdexcept>

namespace narabio {

namespace {
const std::shared_ptr<const Alphabet>& DefaultAlphabet() {
    static const std::shared_ptr<const Alphabet> a = std::make_shared<const Alphabet>();
    return a;
}

// A list without an alphabet of its own uses the digits-and-dash one.
std::shared_ptr<const Alphabet> OrDefault(std::shared_ptr<const Alphabet>&& alphabet) {
    if (alphabet) return std::move(alphabet);
    return DefaultAlphabet();
}
}  // namespace

// Ranks 1 and 2 give (1 << 59) | (2 << 54). The length check comes first because a 13th symbol
// would need a negative shift; rank 0 is refused because it marks the end of an entry.
EntryWord EncodeEntry(const Alphabet& alphabet, std::u16string_view text) {
    if (text.size() > static_cast<std::size_t>(kMaxEntryLength)) {
        throw std::invalid_argument("entry too long");
    }
    EntryWord w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int rank = alphabet.rankOf(text[i]);
        if (rank == 0) throw std::invalid_argument("code unit outside the alphabet");
        w = WithSymbol(w, static_cast<int>(i), rank);
    }
    return w;
}

std::u16string DecodeEntry(const Alphabet& alphabet, EntryWord w) {
    std::u16string s;
    ForEachUnit(alphabet, w, [&s](char16_t u) { s.push_back(u); });
    return s;
}

EntryList::EntryList() : alphabet_(DefaultAlphabet()) {}

EntryList::EntryList(std::shared_ptr<const Alphabet> alphabet)
    : alphabet_(OrDefault(std::move(alphabet))) {}

EntryList::EntryList(std::shared_ptr<const Alphabet> alphabet, WordVector words)
    : alphabet_(OrDefault(std::move(alphabet))),
      words_(words.empty() ? nullptr : std::make_shared<WordVector>(std::move(words))) {}

EntryList::EntryList(std::shared_ptr<const Alphabet> alphabet, const std::vector<EntryWord>& words)
    : EntryList(std::move(alphabet), WordVector(words.begin(), words.end())) {}

EntryList EntryList::FromStrings(std::shared_ptr<const Alphabet> alphabet,
                                 const std::vector<std::u16string>& entries) {
    EntryList list(std::move(alphabet));
    WordVector words;
    words.reserve(entries.size());
    // The alphabet argument was moved from above, so the list's own pointer is used, which also
    // covers a null argument.
    for (const auto& e : entries) words.push_back(EncodeEntry(*list.alphabet_, e));
    return EntryList(list.alphabet_, std::move(words));
}

std::span<const EntryWord> EntryList::words() const {
    if (!words_) return {};
    return {words_->data(), words_->size()};
}

std::vector<std::u16string> EntryList::entries() const {
    std::vector<std::u16string> out;
    out.reserve(size());
    for (EntryWord w : words()) out.push_back(DecodeEntry(*alphabet_, w));
    return out;
}

std::uint64_t EntryList::textFormLength() const {
    std::uint64_t n = 0;
    // The 2 counts CR and LF: entries of 3 and 5 units give 5 + 7 = 12.
    for (EntryWord w : words()) n += static_cast<std::uint64_t>(EntryLength(w)) + 2;
    return n;
}

std::u16string EntryList::textForm() const {
    std::u16string s;
    s.reserve(static_cast<std::size_t>(textFormLength()));
    for (EntryWord w : words()) {
        ForEachUnit(*alphabet_, w, [&s](char16_t u) { s.push_back(u); });
        s.push_back(u'\r');
        s.push_back(u'\n');
    }
    return s;
}

// Afterwards words_ is non-null and not shared with another list. A sole owner keeps its vector,
// so repeated appends don't copy it.
void EntryList::detach() {
    if (!words_) {
        words_ = std::make_shared<WordVector>();
    } else if (words_.use_count() > 1) {
        words_ = std::make_shared<WordVector>(*words_);
    }
}

// Drops only this list's reference; copies keep their entries, and the alphabet stays.
void EntryList::clear() { words_.reset(); }

void EntryList::reserve(std::size_t n) {
    detach();
    words_->reserve(n);
}

void EntryList::append(EntryWord w) {
    detach();
    words_->push_back(w);
}

void EntryList::setAlphabet(std::shared_ptr<const Alphabet> alphabet) {
    // The words are not re-encoded: the same ranks now read as the new alphabet's code units.
    alphabet_ = OrDefault(std::move(alphabet));
}

// Don't write through the reference after copying the list, since the copy shares this vector.
WordVector& EntryList::editWords() {
    detach();
    return *words_;
}

}  // namespace narabio
