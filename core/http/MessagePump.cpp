#include "core/http/MessagePump.h"

#include "platform/win/MessageQueue.h"

namespace kestrix {

void WaitWithMessages(std::uint32_t milliseconds) {
    win::DispatchMessagesFor(milliseconds);
}

} // namespace kestrix
