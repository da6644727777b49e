#include "platform/win/registry/RegistryKeyNode.h"

#include "platform/text/AsciiText.h"

#include <iterator>

namespace kestrix::registry {

std::string FoldName(std::string_view name) {
    return text::LowerAscii(name);
}

RegistryKeyNode::RegistryKeyNode(std::string name)
    : m_name(std::move(name)) {}

RegistryKeyNode::RegistryKeyNode(const RegistryKeyNode& other)
    : m_name(other.m_name)
    , m_values(other.m_values) {
    for (const auto& [folded, child] : other.m_subKeys) {
        m_subKeys.emplace(folded, std::make_unique<RegistryKeyNode>(*child));
    }
}

RegistryKeyNode& RegistryKeyNode::operator=(const RegistryKeyNode& other) {
    if (this != &other) {
        RegistryKeyNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RegistryKeyNode* RegistryKeyNode::FindSubKey(std::string_view name) {
    auto it = m_subKeys.find(FoldName(name));
    return it == m_subKeys.end() ? nullptr : it->second.get();
}

const RegistryKeyNode* RegistryKeyNode::FindSubKey(std::string_view name) const {
    auto it = m_subKeys.find(FoldName(name));
    return it == m_subKeys.end() ? nullptr : it->second.get();
}

RegistryKeyNode& RegistryKeyNode::AddSubKey(std::string_view name) {
    auto [it, added] = m_subKeys.try_emplace(FoldName(name));
    if (added) {
        it->second = std::make_unique<RegistryKeyNode>(std::string(name));
    }
    return *it->second;
}

bool RegistryKeyNode::RemoveSubKey(std::string_view name) {
    return m_subKeys.erase(FoldName(name)) > 0;
}

const RegistryKeyNode* RegistryKeyNode::SubKeyAt(std::size_t index) const {
    if (index >= m_subKeys.size()) {
        return nullptr;
    }
    return std::next(m_subKeys.begin(), static_cast<std::ptrdiff_t>(index))->second.get();
}

const RegistryValue* RegistryKeyNode::FindValue(std::string_view name) const {
    auto it = m_values.find(FoldName(name));
    return it == m_values.end() ? nullptr : &it->second;
}

bool RegistryKeyNode::SetValue(std::string_view name, DWORD type, std::string bytes) {
    auto [it, added] = m_values.try_emplace(FoldName(name));
    RegistryValue& value = it->second;
    if (added) {
        value.name = std::string(name);
    } else if (value.type == type && value.bytes == bytes) {
        return false;
    }
    value.type = type;
    value.bytes = std::move(bytes);
    return true;
}

bool RegistryKeyNode::RemoveValue(std::string_view name) {
    return m_values.erase(FoldName(name)) > 0;
}

} // namespace kestrix::registry
