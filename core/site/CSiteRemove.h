#pragma once

#include "core/site/CSiteElement.h"

#include <string>

namespace kestrix {

// `remove`: stretches cut out of an extracted piece. Does nothing when Start() or End()
// is empty.
class CSiteRemove : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    std::string Start() const { return Text("start"); }
    std::string End() const { return Text("end"); }
    bool IncStart() const { return Flag("incstart"); }
    bool IncEnd() const { return Flag("incend"); }
    bool IsActive() const { return !Start().empty() && !End().empty(); }
};

} // namespace kestrix
