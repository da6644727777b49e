#include "core/engine/PageContext.h"

#include "interfaces/IJobSearchInfo.h"

namespace kestrix {

_tagPageContext::_tagPageContext(const _tagPageContext& other)
    : urlElement(other.urlElement)
    , session(other.session)
    , request(other.request)
    , pageBuffer(other.pageBuffer)
    , page(other.page)
    , text(other.text)
    , tickCount(other.tickCount) {
    SetCriteria(other.criteria);
}

_tagPageContext& _tagPageContext::operator=(const _tagPageContext& other) {
    if (this != &other) {
        urlElement = other.urlElement;
        session = other.session;
        request = other.request;
        pageBuffer = other.pageBuffer;
        page = other.page;
        text = other.text;
        tickCount = other.tickCount;
        SetCriteria(other.criteria);
    }
    return *this;
}

_tagPageContext::~_tagPageContext() {
    SetCriteria(nullptr);
}

void _tagPageContext::SetCriteria(IJobSearchInfo* info) {
    if (info != nullptr) {
        info->AddRef();
    }
    IJobSearchInfo* old = criteria;
    criteria = info;
    if (old != nullptr) {
        old->Release();
    }
}

} // namespace kestrix
