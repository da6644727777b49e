#include "core/site/CSiteAlias.h"

namespace kestrix {

std::vector<CSiteReplace> CSiteAlias::Replaces() const {
    return Views<CSiteReplace>(ChildElements("replace"));
}

} // namespace kestrix
