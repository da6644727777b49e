#pragma once

#include "core/criteria/TEnumStringImpl.h"
#include "interfaces/IEnumString.h"

#include <string>

namespace kestrix {

// Enumerates the parts of a states text between "|" separators: "a||b" gives
// "a", "" and "b"; a trailing "|" adds no item; an empty text gives none.
class CEnumStatesImpl : public TEnumStringImpl<IEnumString> {
public:
    explicit CEnumStatesImpl(std::string states);

    HRESULT Reset() override;
    HRESULT Clone(IEnumString** ppenum) override;

protected:
    ~CEnumStatesImpl() override = default;
    bool FetchNext(std::string& item) override;

private:
    const std::string m_states;
    std::string m_remaining;
};

} // namespace kestrix
