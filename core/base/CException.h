#pragma once

namespace kestrix {

// Base of the program's exceptions. They are thrown by pointer
// (`throw new CKestrixException(...)`) and whoever catches one deletes it with
// Delete.
class CException {
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    virtual ~CException() = default;

    // Writes the message, cut to size - 1 characters and zero-terminated.
    // Writes nothing and answers false for a null buffer or size 0; the base
    // has no message and answers false.
    virtual bool GetErrorMessage(char* buffer, unsigned size,
                                 unsigned* helpContext = nullptr) const;

    void Delete() { delete this; }
};

} // namespace kestrix
