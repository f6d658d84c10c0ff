#pragma once

// A plain, deliberately literal version of the work state and of every list
// operation, on std::u16string entries in a std::vector: step by step as the
// program's design describes them, quadratic binary-insertion sort included.
// The tests compare the packed engine against it call by call; the benchmark
// uses it as the baseline.

#include <string>
#include <string_view>
#include <vector>

#include "engine/WindowOps.h"

namespace narabio::reference {

using List = std::vector<std::u16string>;

class ReferenceEngine {
  public:
    explicit ReferenceEngine(WindowOps& window) : w_(window) {}

    // The work state, as the engine's.
    std::u16string letter;
    int letterno = 0;
    int useno = 0;
    List PList;
    bool InFukumen = false;

    // The operations, in the order of the window's buttons.
    bool MakePermutations(bool withRepetition);
    bool MakeCombination(List& list);
    bool MakeCircular(List& list);
    bool MakeNecklace(List& list);
    bool MaskLetters(List& list);
    bool SortOrSingle(List& list, bool sortMode);
    bool FilterAllLetters(List& list);
    bool FilterNoMatch(List& list);
    bool FilterAdjacent(List& list);
    bool FilterApart(List& list);

    // Reading the input and the frame of a long operation.
    void ReadInput();
    bool HasSameLetters();
    void BeginWork(std::u16string_view word);
    void EndWork();
    bool CheckAbort();

  private:
    template <class Rewrite>
    bool InPlace(List& list, Rewrite rewrite);
    template <class Test>
    bool NewList(List& list, Test test);
    void Permute(int depth, const std::u16string& prefix, const std::u16string& rest);

    WindowOps& w_;
    bool withRepetition_ = false;
    bool interrupted_ = false;
};

}  // namespace narabio::reference
