#include "core/criteria/CEnumStatesImpl.h"

#include "core/criteria/NewObject.h"

#include <new>
#include <utility>

namespace kestrix {

CEnumStatesImpl::CEnumStatesImpl(std::string states)
    : m_states(std::move(states))
    , m_remaining(m_states) {}

HRESULT CEnumStatesImpl::Reset() {
    try {
        m_remaining = m_states;
        m_buffer.clear();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CEnumStatesImpl::Clone(IEnumString** ppenum) {
    return NewObject(ppenum, [this] { return new CEnumStatesImpl(m_states); });
}

bool CEnumStatesImpl::FetchNext(std::string& item) {
    if (m_remaining.empty()) {
        return false;
    }
    const std::string::size_type bar = m_remaining.find('|');
    if (bar == std::string::npos) {
        item = std::move(m_remaining);
        m_remaining.clear();
    } else {
        item.assign(m_remaining, 0, bar);
        m_remaining.erase(0, bar + 1);
    }
    return true;
}

} // namespace kestrix
