#include "core/site/CSiteParsingElement.h"

namespace kestrix {

bool CSiteParsingElement::IsGroup() const {
    return EqualsNoCase(ElementName(), "group");
}

SiteRuleKind CSiteParsingElement::Kind() const {
    return KindOfName(ElementName());
}

SiteRuleKind CSiteParsingElement::KindOfName(std::string_view elementName) {
    const std::string name = ToLowerAscii(elementName);
    if (name == "rule") {
        return SiteRuleKind::rule;
    }
    if (name == "location") {
        return SiteRuleKind::location;
    }
    if (name == "state") {
        return SiteRuleKind::state;
    }
    if (name == "company") {
        return SiteRuleKind::company;
    }
    if (name == "descr") {
        return SiteRuleKind::descr;
    }
    if (name == "descrl") {
        return SiteRuleKind::descrl;
    }
    return SiteRuleKind::other;
}

bool CSiteParsingElement::NoCase() const {
    const std::string value = Text("nocase");
    return value.empty() || ParseInteger(value) != 0;
}

std::string CSiteParsingElement::StartMarker() const {
    return NoCase() ? ToLowerAscii(Start()) : Start();
}

std::string CSiteParsingElement::EndMarker() const {
    return NoCase() ? ToLowerAscii(End()) : End();
}

bool CSiteParsingElement::IncStart() const {
    return Flag("incstart") && StartMarker() != EndMarker();
}

std::string CSiteParsingElement::AddRoot() const {
    std::string root = Text("addroot");
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    return root;
}

bool CSiteParsingElement::NoXmlRemove() const {
    return Flag("noxmlremove") || Follow();
}

std::vector<CSiteReplace> CSiteParsingElement::Replaces() const {
    return Views<CSiteReplace>(ChildElements("replace"));
}

std::vector<CSiteRemove> CSiteParsingElement::Removes() const {
    return Views<CSiteRemove>(ChildElements("remove"));
}

std::vector<CSiteContains> CSiteParsingElement::Contains() const {
    return Views<CSiteContains>(ChildElements("contains"));
}

std::vector<CSiteParsingElement> CSiteParsingElement::Children() const {
    return Views<CSiteParsingElement>(ChildElements());
}

} // namespace kestrix
