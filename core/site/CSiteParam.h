#pragma once

#include "core/site/CSiteElement.h"
#include "core/site/CSiteReplace.h"

#include <string>
#include <vector>

namespace kestrix {

// `param` under `url/parameters`: one query parameter.
class CSiteParam : public CSiteElement {
public:
    using CSiteElement::CSiteElement;

    std::string Name() const { return Text("name"); }
    std::string Value() const { return Text("value"); }
    std::string Alias() const { return Text("alias"); }
    // As written; empty means the separator is computed from the query built so far.
    std::string Separator() const { return Text("separator"); }
    // "=" when empty.
    std::string EqualSign() const;
    bool Paging() const { return Flag("paging"); }
    int LoopStart() const { return Integer("loopstart"); }
    // Any value below 2 counts as 1.
    int LoopStep() const;
    int LoopEnd() const { return Integer("loopend"); }
    std::vector<CSiteReplace> Replaces() const;
};

} // namespace kestrix
