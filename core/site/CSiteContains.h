#pragma once

#include "core/site/CSiteElement.h"

#include <string>

namespace kestrix {

// The result field that a `contains` filter tests.
enum class SiteField { text, href, descr, descrl, location, company, state };

// `contains`: a filter on an extracted piece.
class CSiteContains : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    // As written.
    std::string Where() const { return Text("where"); }
    // The field tested: Where(), or when it is empty the owning element's name (except
    // for an owner named exactly "rule", which tests the text). Names compared with case.
    SiteField Field() const;
    std::string What() const { return Text("what"); }
    std::string Alias() const { return Text("alias"); }
    bool NoCase() const { return Flag("nocase"); }
    // Off (also when the attribute is missing or misspelt): an exclusion filter.
    bool Required() const { return Flag("required"); }
    int MinLength() const { return Integer("minlength"); }
    int MaxLength() const { return Integer("maxlength"); }
};

} // namespace kestrix
