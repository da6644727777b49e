#include "core/site/CSiteUrl.h"

#include "core/site/CSiteWebsite.h"

namespace kestrix {

SiteMethod CSiteUrl::Method() const {
    return ParseMethod(MethodText());
}

SiteMethod CSiteUrl::ParseMethod(std::string_view text) {
    const std::string upper = ToUpperAscii(text);
    if (upper.find("GET") != std::string::npos) {
        return SiteMethod::get;
    }
    if (upper.find("POST") != std::string::npos) {
        return SiteMethod::post;
    }
    if (upper.find("PUT") != std::string::npos) {
        return SiteMethod::put;
    }
    return SiteMethod::none;
}

std::vector<CSiteAlias> CSiteUrl::Aliases() const {
    return Views<CSiteAlias>(Grandchildren("aliases", "alias"));
}

std::vector<CSiteParam> CSiteUrl::Params() const {
    return Views<CSiteParam>(Grandchildren("parameters", "param"));
}

std::vector<CSiteParsingElement> CSiteUrl::ParsingElements() const {
    return Views<CSiteParsingElement>(Grandchildren("parsing", {}));
}

std::optional<CSiteAlias> CSiteUrl::FindAlias(std::string_view name) const {
    for (const CSiteAlias& alias : Aliases()) {
        if (alias.Name() == name) {
            return alias;
        }
    }
    return std::nullopt;
}

std::optional<CSiteWebsite> CSiteUrl::Website() const {
    const xml::XmlNode parent = Element().parent();
    if (!parent.isElement()) {
        return std::nullopt;
    }
    return CSiteWebsite(parent);
}

} // namespace kestrix
