#pragma once

#include <memory>
#include <string>

namespace kestrix {

class CBytesStream;

// Hands out a fetched page as one immutable shared text, so that the many
// records made from one page (one per result) share a single copy.
//
// Each thread remembers the last page it shared; a request for the same bytes
// answers that text again. The bytes are compared, not just the buffer's
// address, because a buffer may be refilled with another page in place.
class CSharedPageText {
public:
    // The buffer's bytes as shared text; null for no buffer or an empty one.
    static std::shared_ptr<const std::string> Get(const CBytesStream* buffer);
    // Forgets the calling thread's last page.
    static void Forget();
};

} // namespace kestrix
