#include "core/engine/PageContext.h"

#include "interfaces/IJobSearchInfo.h"

namespace kestrix {

// Out of line, where the criteria's class is complete.
_tagPageContext::_tagPageContext() = default;
_tagPageContext::_tagPageContext(const _tagPageContext& other) = default;
_tagPageContext& _tagPageContext::operator=(const _tagPageContext& other) = default;
_tagPageContext::~_tagPageContext() = default;

void _tagPageContext::SetCriteria(IJobSearchInfo* info) {
    criteria.reset(info);
}

} // namespace kestrix
