#include "core/xml/CXmlTools.h"

#include "core/xml/CEnumNodeList.h"
#include "platform/text/AsciiText.h"

#include <optional>
#include <vector>

namespace kestrix {

namespace {

// A document stands for its root element.
xml::XmlNode elementFor(const xml::XmlNode& node) {
    if (node.isDocument()) {
        const std::optional<xml::XmlDocument> doc = node.ownerDocument();
        return doc ? doc->root() : xml::XmlNode();
    }
    return node;
}

// Only a plain attribute name is put into an expression; anything else is compared
// in code.
bool isPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool letter =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!(letter || (i > 0 && other))) {
            return false;
        }
    }
    return true;
}

bool copyElement(const CXmlTools& tools, const xml::XmlNode& source, const xml::XmlNode& newParent,
                 xml::XmlNode* copy, bool deep) {
    // Children are listed before the copy exists, so a copy made inside its own source
    // is not copied again.
    std::vector<xml::XmlNode> children;
    if (deep) {
        CEnumNodeList list(source, "*");
        xml::XmlNode child;
        while (list.Next(child)) {
            children.push_back(child);
        }
    }
    xml::XmlNode made;
    if (!source.isElement() || !tools.CreateChild(newParent, source.name(), &made)) {
        return false;
    }
    for (const auto& [name, value] : source.attributes()) {
        tools.SetAttribute(made, name, value);
    }
    if (copy != nullptr) {
        *copy = made;
    }
    for (const xml::XmlNode& child : children) {
        copyElement(tools, child, made, nullptr, true);
    }
    return true;
}

} // namespace

bool CXmlTools::LoadDocument(std::string_view path, xml::XmlDocument& document) const {
    try {
        xml::XmlDocument fresh;
        if (!path.empty()) {
            // Bytes are read whole, with their length, and decoded as declared (UTF-8,
            // or Windows-1252 when undeclared and not UTF-8).
            (void)fresh.loadFile(std::string(path));
        }
        document = fresh;
        return true;
    } catch (...) {
        return false;
    }
}

std::string CXmlTools::GetAttribute(const xml::XmlNode& node, std::string_view name) const {
    try {
        return node.attribute(name);
    } catch (...) {
        return {};
    }
}

bool CXmlTools::SetAttribute(const xml::XmlNode& element, std::string_view name,
                             std::string_view value) const {
    try {
        (void)element.setAttribute(name, value);
    } catch (...) {
    }
    return true;
}

bool CXmlTools::RemoveAttribute(const xml::XmlNode& node, std::string_view name) const {
    try {
        (void)node.removeAttribute(name);
    } catch (...) {
    }
    return true;
}

bool CXmlTools::RemoveAttributesExcept(const xml::XmlNode& node, std::string_view keep) const {
    try {
        // All names first, then the removals, so that no neighbour is skipped.
        std::vector<std::string> doomed;
        for (const auto& [name, value] : node.attributes()) {
            if (!text::EqualsNoCase(name, keep)) {
                doomed.push_back(name);
            }
        }
        for (const std::string& name : doomed) {
            (void)node.removeAttribute(name);
        }
    } catch (...) {
    }
    return true;
}

bool CXmlTools::CreateChild(const xml::XmlNode& parent, std::string_view name,
                            xml::XmlNode* newElement) const {
    try {
        const xml::XmlNode element = elementFor(parent);
        if (!element) {
            return false;
        }
        const xml::XmlNode made = element.appendElement(name);
        if (!made) {
            return false;
        }
        if (newElement != nullptr) {
            *newElement = made;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool CXmlTools::FindNode(const xml::XmlNode& parent, std::string_view path,
                         std::string_view attributeName, std::string_view attributeValue,
                         xml::XmlNode& node, bool create) const {
    try {
        const xml::XmlNode base = elementFor(parent); // taken before `node` may change
        node = xml::XmlNode();
        if (!base.isElement()) {
            return false;
        }
        xml::XmlNode found;
        bool failed = false;
        if (attributeName.empty()) {
            found = base.selectSingleNode(path).node();
        } else if (isPlainName(attributeName)) {
            // The value is bound as a variable: quotes in it are data, never syntax.
            std::string expression(path);
            expression += "[@";
            expression += attributeName;
            expression += "=$value]";
            const xml::XPathResult result =
                base.selectSingleNode(expression, {{"value", std::string(attributeValue)}});
            failed = result.failed();
            found = result.node();
        } else {
            failed = true;
        }
        if (!found && failed) {
            CEnumNodeList list(base, path);
            xml::XmlNode candidate;
            while (list.Next(candidate)) {
                if (GetAttribute(candidate, attributeName) == attributeValue) {
                    found = candidate;
                    break;
                }
            }
        }
        if (!found && create) {
            xml::XmlNode made;
            if (!CreateChild(base, path, &made)) {
                return false;
            }
            if (!attributeName.empty()) {
                SetAttribute(made, attributeName, attributeValue);
            }
            found = made;
        }
        node = found;
        return static_cast<bool>(found);
    } catch (...) {
        return false;
    }
}

bool CXmlTools::GetOwnerDocument(const xml::XmlNode& node, xml::XmlDocument& document) const {
    try {
        const std::optional<xml::XmlDocument> owner = node.ownerDocument();
        if (!owner) {
            return false;
        }
        document = *owner;
        return true;
    } catch (...) {
        return false;
    }
}

bool CXmlTools::CopyElement(const xml::XmlNode& source, const xml::XmlNode& newParent,
                            xml::XmlNode* copy, bool deep) const {
    try {
        return copyElement(*this, source, newParent, copy, deep);
    } catch (...) {
        return false;
    }
}

bool CXmlTools::GetNodeName(const xml::XmlNode& node, std::string& name) const {
    try {
        name = node.name();
        return !name.empty();
    } catch (...) {
        name.clear();
        return false;
    }
}

} // namespace kestrix
