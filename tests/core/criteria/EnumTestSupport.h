#pragma once

#include "interfaces/IEnumString.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrix::test {

// Releases a COM-style pointer when the test leaves its scope.
struct ReleaseInterface {
    void operator()(IUnknown* unknown) const {
        if (unknown != nullptr) {
            unknown->Release();
        }
    }
};
template <class I> using Held = std::unique_ptr<I, ReleaseInterface>;

// Every item an enumerator still hands out, copied as they come (each text is
// valid only until the next call). Bounded so that a runaway enumerator fails
// instead of hanging.
inline std::vector<std::string> Drain(IEnumString* enumerator) {
    std::vector<std::string> items;
    const char* item = nullptr;
    while (items.size() < 1000 && enumerator->Next(1, &item, nullptr) == S_OK) {
        items.emplace_back(item);
    }
    return items;
}

using Items = std::vector<std::string>;

} // namespace kestrix::test
