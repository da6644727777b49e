#include "core/base/CKestrixException.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace kestrix {

CKestrixException::CKestrixException(std::string text)
    : m_text(std::move(text))
    , m_error(static_cast<DWORD>(errno)) {}

std::string CKestrixException::GetErrorMessage() const {
    if (m_error != 0) {
        return m_text + " error #" + std::to_string(static_cast<int>(m_error));
    }
    return m_text + " error";
}

bool CKestrixException::GetErrorMessage(char* buffer, unsigned size,
                                        unsigned* /*helpContext*/) const {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    const std::string message = GetErrorMessage();
    const std::size_t count = std::min<std::size_t>(message.size(), size - 1);
    std::memcpy(buffer, message.data(), count);
    buffer[count] = '\0';
    return true;
}

} // namespace kestrix
