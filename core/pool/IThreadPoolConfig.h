#pragma once

#include "platform/com/IUnknown.h"

namespace kestrix {

// The size and the start/end wait of a pool.
class IThreadPoolConfig : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{B1F64757-6E88-4FA2-8886-7848B0D7E660}");

    // 0 means three threads per processor, a negative n means -n threads per
    // processor, a positive n is taken as it is. The pool grows or shrinks to
    // that many threads, waiting at most the time-out for each one to
    // announce its start or end.
    virtual HRESULT SetSize(int threads) = 0;
    // The current number of threads; E_POINTER for a null argument.
    virtual HRESULT GetSize(int* threads) = 0;
    // How long a thread is given to announce its start or end, in ms.
    virtual HRESULT SetTimeout(DWORD ms) = 0;
    virtual HRESULT GetTimeout(DWORD* ms) = 0;
};

} // namespace kestrix
