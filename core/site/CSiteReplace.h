#pragma once

#include "core/site/CSiteElement.h"

#include <string>

namespace kestrix {

// `replace`: every occurrence of What() becomes With().
class CSiteReplace : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    std::string What() const { return Text("what"); }
    std::string With() const { return Text("with"); }
    // When not empty, With() is replaced by the value of this alias.
    std::string Alias() const { return Text("alias"); }
    // Under `alias` and `param` only: stop the list once a replacement changed the text.
    bool Break() const { return Flag("break"); }
    // Under rule elements only: when not empty, What() is replaced by this alias's value.
    std::string WhatAlias() const { return Text("whatalias"); }
};

} // namespace kestrix
