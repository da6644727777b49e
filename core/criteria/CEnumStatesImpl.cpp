#include "core/criteria/CEnumStatesImpl.h"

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
    if (ppenum == nullptr) {
        return E_POINTER;
    }
    *ppenum = nullptr;
    try {
        *ppenum = new CEnumStatesImpl(m_states);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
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
