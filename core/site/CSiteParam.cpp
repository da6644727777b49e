#include "core/site/CSiteParam.h"

namespace kestrix {

std::string CSiteParam::EqualSign() const {
    std::string sign = Text("equalsign");
    return sign.empty() ? std::string("=") : sign;
}

int CSiteParam::LoopStep() const {
    const int step = Integer("loopstep");
    return step < 2 ? 1 : step;
}

std::vector<CSiteReplace> CSiteParam::Replaces() const {
    return Views<CSiteReplace>(ChildElements("replace"));
}

} // namespace kestrix
