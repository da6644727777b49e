#pragma once

#include "platform/win/WinTypes.h"

#include <memory>
#include <utility>

namespace kestrix::win {

// A heap object carried by a message. It belongs to the message, and so to
// whoever receives it: a message that is dropped (its window is gone, its queue
// closed, a post refused) frees its payload.
class Payload {
public:
    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    virtual ~Payload() = default;
};

template <class T> class PayloadOf final : public Payload {
public:
    template <class... Args>
    explicit PayloadOf(Args&&... args)
        : value(std::forward<Args>(args)...) {}
    T value;
};

template <class T, class... Args> std::unique_ptr<Payload> MakePayload(Args&&... args) {
    return std::make_unique<PayloadOf<T>>(std::forward<Args>(args)...);
}

// One message. wParam and lParam are plain numbers (ids, periods, counts);
// a record travels in `payload`.
struct Message {
    HWND hwnd = 0; // 0 for a thread message
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::unique_ptr<Payload> payload;
};

// The payload as a T, or null when the message carries none or another type.
// The receiver may move from it; the layer frees it after delivery.
template <class T> T* PayloadAs(const Message& msg) {
    auto* box = dynamic_cast<PayloadOf<T>*>(msg.payload.get());
    return box ? &box->value : nullptr;
}

} // namespace kestrix::win
