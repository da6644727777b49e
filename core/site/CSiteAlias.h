#pragma once

#include "core/site/CSiteElement.h"
#include "core/site/CSiteReplace.h"

#include <string>
#include <vector>

namespace kestrix {

// `alias` under `url/aliases`: how one criteria value is written into the site's query.
class CSiteAlias : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    std::string Name() const { return Text("name"); }
    // With a non-empty Delimiter(): the value is split and the definition cloned per part.
    bool NewUrl() const { return Flag("newurl"); }
    std::string Delimiter() const { return Text("delimiter"); }
    std::vector<CSiteReplace> Replaces() const;
};

} // namespace kestrix
