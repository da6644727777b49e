#pragma once

#include "platform/com/IUnknown.h"

namespace kestrix {

// One unit of work for a pool. The pool that takes a request owns the one
// reference it carries: it runs Execute once on a pool thread and then
// releases it, or releases it without running it when the pool shuts down
// first.
class IThreadPoolRequest : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{A25EE14D-5574-4893-9B70-29BF9743C225}");

    // On a pool thread.
    virtual HRESULT Execute() = 0;
};

} // namespace kestrix
