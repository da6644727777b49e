#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace kestrix {

// The root of every COM-style interface. Slot order is declaration order:
// QueryInterface, AddRef, Release. Each interface names its identifier as a
// static member `iid`, which TInterfaceImpl and the callers' QueryInterface use.
//
// Objects end through Release only; the destructor is protected (and virtual,
// declared after the three slots) so that no one deletes through an interface.
class IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    IUnknown() = default;
    IUnknown(const IUnknown&) = default;
    IUnknown& operator=(const IUnknown&) = default;
    virtual ~IUnknown() = default;
};

inline constexpr const IID& IID_IUnknown = IUnknown::iid;

} // namespace kestrix
