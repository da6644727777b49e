#pragma once

#include "core/base/TInterfaceImpl.h"

#include <new>
#include <string>

namespace kestrix {

// What the criteria's string enumerators share: the counting pair of
// AddRef/Release, and Next and Skip over one item at a time. The item is kept
// in the enumerator's own buffer, which the text handed out by Next points
// into. A class supplies FetchNext, which stores the next item or answers
// false at the end.
template <class I> class TEnumStringImpl : public TInterfaceImpl<I, 1> {
public:
    ULONG AddRef() override { return RefCount::AddRef(); }
    ULONG Release() override { return RefCount::Release(); }

    HRESULT Next(ULONG celt, const char** rgelt, ULONG* pceltFetched) override {
        if (pceltFetched != nullptr) {
            *pceltFetched = 0;
        }
        // A caller asking for nothing may pass an empty array: write none of it.
        if (celt == 0) {
            return S_OK;
        }
        if (rgelt == nullptr) {
            return E_POINTER;
        }
        try {
            if (!FetchNext(m_buffer)) {
                return S_FALSE;
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return S_FALSE;
        }
        rgelt[0] = m_buffer.c_str();
        if (pceltFetched != nullptr) {
            *pceltFetched = 1;
        }
        return S_OK;
    }

    HRESULT Skip(ULONG celt) override {
        try {
            for (ULONG i = 0; i < celt; ++i) {
                if (!FetchNext(m_buffer)) {
                    return S_FALSE;
                }
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return S_FALSE;
        }
        return S_OK;
    }

protected:
    TEnumStringImpl() = default;
    ~TEnumStringImpl() override = default;

    // Stores the next item in `item` and answers true, or answers false at the
    // end leaving `item` as it was.
    virtual bool FetchNext(std::string& item) = 0;

    // The text of the item handed out last; emptied by Reset.
    std::string m_buffer;
};

} // namespace kestrix
