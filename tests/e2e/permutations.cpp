// Prints every permutation of its argument's characters (bytes), in dictionary
// order, each followed by CR LF: the text the program copies after 順　　列 with
// the count at the string's length. The end-to-end test compares a paste with it.

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LETTERS\n", argv[0]);
        return 2;
    }
    std::string letters = argv[1];
    std::sort(letters.begin(), letters.end());
    std::string out;
    do {
        out += letters;
        out += "\r\n";
    } while (std::next_permutation(letters.begin(), letters.end()));
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0
               ? 0
               : 1;
}
