#pragma once

// Texts for failure messages and test names.

#include <string>
#include <string_view>

namespace narabio::testing {

// UTF-16 to UTF-8; lone surrogates and control characters are shown as \uXXXX.
std::string Utf8(std::u16string_view s);

// The name of a parameterised case: the `name` field of its parameter.
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), CaseName());
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace narabio::testing
