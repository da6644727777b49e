#pragma once

#include "core/site/CSiteElement.h"
#include "core/site/CSiteMap.h"
#include "core/site/CSiteUrl.h"

#include <string>
#include <vector>

namespace kestrix {

// `website`: one site definition.
class CSiteWebsite : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    // The site's identity, matched exactly.
    std::string Link() const { return Text("link"); }
    std::string FriendlyName() const { return Text("friendlyname"); }
    // `cloned` is exactly "1": the definition that a clone writer copies.
    bool IsCloned() const { return Text("cloned") == "1"; }

    std::vector<CSiteUrl> Urls() const;
    std::vector<CSiteMap> Maps() const;
};

} // namespace kestrix
