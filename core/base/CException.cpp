#include "core/base/CException.h"

namespace kestrix {

bool CException::GetErrorMessage(char* /*buffer*/, unsigned /*size*/,
                                 unsigned* /*helpContext*/) const {
    return false;
}

} // namespace kestrix
