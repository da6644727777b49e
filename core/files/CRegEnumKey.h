#pragma once

#include "platform/win/registry/CRegKey.h"

#include <string>
#include <vector>

namespace kestrix {

// The names of a key's subkeys, read once at construction in the store's
// enumeration order (sorted without regard to case).
class CRegEnumKey {
public:
    // A key that is not open gives an empty list.
    explicit CRegEnumKey(CRegKey& key);

    int GetSize() const { return static_cast<int>(m_names.size()); }
    const std::string& GetAt(int index) const {
        return m_names.at(static_cast<std::size_t>(index));
    }
    const std::string& operator[](int index) const { return GetAt(index); }
    std::vector<std::string>::const_iterator begin() const { return m_names.begin(); }
    std::vector<std::string>::const_iterator end() const { return m_names.end(); }

private:
    std::vector<std::string> m_names;
};

} // namespace kestrix
