#pragma once

#include "platform/win/registry/RegTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kestrix::registry {

// Names are compared without regard to ASCII case, everywhere in the store.
std::string FoldName(std::string_view name);

struct RegistryValue {
    std::string name; // as first written
    DWORD type = REG_NONE;
    std::string bytes; // the data as stored: text with its terminating zero, or 4 bytes
};

// One key of the in-memory tree. Subkeys and values are kept by folded name, so
// lookups ignore case, names keep the case they were created with, and subkeys
// come out sorted.
class RegistryKeyNode {
public:
    explicit RegistryKeyNode(std::string name);
    RegistryKeyNode(const RegistryKeyNode& other);
    RegistryKeyNode& operator=(const RegistryKeyNode& other);
    RegistryKeyNode(RegistryKeyNode&&) noexcept = default;
    RegistryKeyNode& operator=(RegistryKeyNode&&) noexcept = default;
    ~RegistryKeyNode() = default;

    const std::string& Name() const { return m_name; }

    RegistryKeyNode* FindSubKey(std::string_view name);
    const RegistryKeyNode* FindSubKey(std::string_view name) const;
    // Adds an empty subkey; an existing one of that name (any case) is answered instead.
    RegistryKeyNode& AddSubKey(std::string_view name);
    bool RemoveSubKey(std::string_view name);
    bool HasSubKeys() const { return !m_subKeys.empty(); }
    std::size_t SubKeyCount() const { return m_subKeys.size(); }
    // Subkeys in sorted order of their folded names; null past the end.
    const RegistryKeyNode* SubKeyAt(std::size_t index) const;

    const RegistryValue* FindValue(std::string_view name) const;
    // Stores the data under the name; an existing value keeps its name's case.
    // Answers false when the value already held exactly this.
    bool SetValue(std::string_view name, DWORD type, std::string bytes);
    bool RemoveValue(std::string_view name);
    const std::map<std::string, RegistryValue>& Values() const { return m_values; }

private:
    std::string m_name;
    std::map<std::string, std::unique_ptr<RegistryKeyNode>> m_subKeys;
    std::map<std::string, RegistryValue> m_values;
};

} // namespace kestrix::registry
