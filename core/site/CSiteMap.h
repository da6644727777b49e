#pragma once

#include "core/site/CSiteElement.h"

#include <optional>
#include <string>

namespace kestrix {

class CSiteWebsite;

// `map`: this site's offers are published by the site definition with Link().
class CSiteMap : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    std::string Link() const { return Text("link"); }
    // The site file that holds the target: "searchconfig.xml" when empty. A bare name,
    // looked for in the sites folder and below it.
    std::string File() const;
    // The `website` the map belongs to.
    std::optional<CSiteWebsite> Website() const;
};

} // namespace kestrix
