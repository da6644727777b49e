#include "platform/inet/InetError.h"

namespace kestrix::inet {

InetError::InetError(int code, const std::string& message)
    : std::runtime_error(message)
    , m_code(code) {}

} // namespace kestrix::inet
