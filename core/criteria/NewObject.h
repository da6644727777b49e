#pragma once

#include "platform/com/HResult.h"

#include <new>

namespace kestrix {

// Hands a newly made object out through `ppv` as the interface methods must:
// a null out-pointer is refused, the out-pointer is cleared before anything can
// fail so that a caller never holds a stale value, and a failed allocation
// becomes E_OUTOFMEMORY instead of an exception crossing the interface. `make`
// returns the new object; whatever it evaluates (copies of names, texts read
// under a lock) is covered by the same guard.
template <class Out, class Make> HRESULT NewObject(Out** ppv, Make&& make) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    try {
        *ppv = make();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace kestrix
