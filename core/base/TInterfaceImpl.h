#pragma once

#include "core/base/RefCount.h"
#include "platform/com/IUnknown.h"

namespace kestrix {

// A COM-style object implementing interface I (which names its IID as
// `I::iid`). QueryInterface answers IUnknown and I with the interface part,
// adding a reference. AddRef and Release are left to the concrete class (see
// RefCount). `n` has no effect on behaviour.
template <class I, int n> class TInterfaceImpl : public RefCount, public I {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == I::iid) {
            I* self = this;
            *ppv = self;
            self->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
};

} // namespace kestrix
