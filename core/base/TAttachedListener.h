#pragma once

#include <utility>

namespace kestrix {

// Makes T (a CKestrixEventsListener) the complete object that joins once it is
// fully built and leaves before any part of it is destroyed:
//     auto panel = std::make_unique<TAttachedListener<CMyPanel>>(args...);
template <class T> class TAttachedListener final : public T {
public:
    template <class... Args>
    explicit TAttachedListener(Args&&... args)
        : T(std::forward<Args>(args)...) {
        this->Attach();
    }
    ~TAttachedListener() override { this->Unregister(); }
};

} // namespace kestrix
