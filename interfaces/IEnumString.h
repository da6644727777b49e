#pragma once

#include "platform/com/IUnknown.h"

namespace kestrix {

// Enumerates texts one at a time. Each item handed out is 8-bit (UTF-8) text
// in the enumerator's own buffer: it stays valid until the next call on the
// enumerator or its release, and the caller neither frees nor keeps it (copy
// it first). An enumerator is used by the thread that obtained it.
class IEnumString : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{00000101-0000-0000-C000-000000000046}");

    // Hands out at most one item whatever `celt` asks: rgelt[0] points at its
    // text and the result is S_OK; at the end S_FALSE with rgelt untouched.
    // *pceltFetched, when given, receives the number of items handed out.
    virtual HRESULT Next(ULONG celt, const char** rgelt, ULONG* pceltFetched) = 0;
    // Passes over `celt` items; S_FALSE when fewer were left.
    virtual HRESULT Skip(ULONG celt) = 0;
    // Starts the enumeration again from its source.
    virtual HRESULT Reset() = 0;
    // A new enumerator of the same kind on the same source, at its start.
    virtual HRESULT Clone(IEnumString** ppenum) = 0;
};

inline constexpr const IID& IID_IEnumString = IEnumString::iid;

} // namespace kestrix
