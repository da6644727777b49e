#pragma once

#include "core/base/CException.h"
#include "platform/com/ComTypes.h"

#include <string>

namespace kestrix {

// The program's own error: a text naming what failed and the system error
// number (errno) current when it was made. Thrown by pointer.
class CKestrixException : public CException {
public:
    explicit CKestrixException(std::string text);

    // "<text> error #<code>" when the code is not 0, else "<text> error".
    bool GetErrorMessage(char* buffer, unsigned size,
                         unsigned* helpContext = nullptr) const override;
    std::string GetErrorMessage() const;

    const std::string& GetText() const { return m_text; }
    DWORD GetErrorCode() const { return m_error; }

private:
    std::string m_text;
    DWORD m_error;
};

} // namespace kestrix
