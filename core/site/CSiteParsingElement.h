#pragma once

#include "core/site/CSiteContains.h"
#include "core/site/CSiteElement.h"
#include "core/site/CSiteRemove.h"
#include "core/site/CSiteReplace.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// What a rule element's piece becomes, by the element's name (compared without case).
enum class SiteRuleKind { rule, location, state, company, descr, descrl, other };

// A parsing element: a `group` or a rule element (`rule`, `location`, ... or any other
// name, which extracts nothing but is still tested by its filters).
class CSiteParsingElement : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    // `group`, compared without case.
    bool IsGroup() const;
    SiteRuleKind Kind() const;
    // The kind an element of that name has (names compared without case).
    static SiteRuleKind KindOfName(std::string_view name);

    // Markers as written, and as searched: lower-cased (ASCII) when NoCase() is on.
    std::string Start() const { return Text("start"); }
    std::string End() const { return Text("end"); }
    std::string StartMarker() const;
    std::string EndMarker() const;
    // Off whenever the two markers, as searched, are equal.
    bool IncStart() const;
    bool IncEnd() const { return Flag("incend"); }
    // On when missing or empty; "0" turns it off.
    bool NoCase() const;
    bool GetLink() const { return Flag("getlink"); }
    bool Follow() const { return Flag("follow"); }
    // With a "/" added at the end when missing; empty when not set.
    std::string AddRoot() const;
    std::string OpenRoot() const { return Text("openroot"); }
    bool QueryLinkResult() const { return Flag("querylink_result"); }
    bool NoXmlReformat() const { return Flag("noxmlreformat"); }
    // Forced on when Follow() is on.
    bool NoXmlRemove() const;
    bool RemoveLf() const { return Flag("removelf"); }

    std::vector<CSiteReplace> Replaces() const;
    std::vector<CSiteRemove> Removes() const;
    std::vector<CSiteContains> Contains() const;
    // Every child element in document order: nested rule elements and groups, and also
    // the `replace`, `remove` and `contains` children, which extract nothing.
    std::vector<CSiteParsingElement> Children() const;
};

} // namespace kestrix
