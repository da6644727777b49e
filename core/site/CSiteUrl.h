#pragma once

#include "core/site/CSiteAlias.h"
#include "core/site/CSiteElement.h"
#include "core/site/CSiteParam.h"
#include "core/site/CSiteParsingElement.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

class CSiteWebsite;

// The request method of a `url`, numbered as the engine counts them.
enum class SiteMethod { none = 0, get = 1, post = 2, put = 3 };

// `url`: one query of a site.
class CSiteUrl : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    std::string Link() const { return Text("link"); }
    std::string MethodText() const { return Text("method"); }
    // The text upper-cased and searched for "GET", then "POST", then "PUT".
    SiteMethod Method() const;
    static SiteMethod ParseMethod(std::string_view text);
    bool NoUrlRead() const { return Flag("nourlread"); }

    // The children of every `aliases`, `parameters` and `parsing` child together, in
    // document order. Parsing elements are all element children of `parsing`.
    std::vector<CSiteAlias> Aliases() const;
    std::vector<CSiteParam> Params() const;
    std::vector<CSiteParsingElement> ParsingElements() const;

    // The first `alias` whose name equals `name` exactly.
    std::optional<CSiteAlias> FindAlias(std::string_view name) const;

    // The `website` the url belongs to.
    std::optional<CSiteWebsite> Website() const;
};

} // namespace kestrix
