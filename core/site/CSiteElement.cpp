#include "core/site/CSiteElement.h"

#include "platform/text/AsciiText.h"

#include <climits>

namespace kestrix {

std::string CSiteElement::ElementName() const {
    return m_element.name();
}

std::string CSiteElement::Text(std::string_view attribute) const {
    return m_element.attribute(attribute);
}

int CSiteElement::Integer(std::string_view attribute) const {
    return ParseInteger(Text(attribute));
}

bool CSiteElement::Flag(std::string_view attribute) const {
    return Integer(attribute) != 0;
}

int CSiteElement::ParseInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1; // saturates; keeps scanning digits
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

bool CSiteElement::EqualsNoCase(std::string_view a, std::string_view b) {
    return text::EqualsNoCase(a, b);
}

std::string CSiteElement::ToLowerAscii(std::string_view value) {
    return text::LowerAscii(value);
}

std::string CSiteElement::ToUpperAscii(std::string_view value) {
    return text::UpperAscii(value);
}

std::vector<xml::XmlNode> CSiteElement::ChildElements(std::string_view name) const {
    std::vector<xml::XmlNode> children;
    for (xml::XmlNode child = m_element.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && (name.empty() || child.name() == name)) {
            children.push_back(child);
        }
    }
    return children;
}

std::vector<xml::XmlNode> CSiteElement::Grandchildren(std::string_view outer,
                                                      std::string_view inner) const {
    std::vector<xml::XmlNode> result;
    for (const xml::XmlNode& container : ChildElements(outer)) {
        const std::vector<xml::XmlNode> items = CSiteElement(container).ChildElements(inner);
        result.insert(result.end(), items.begin(), items.end());
    }
    return result;
}

} // namespace kestrix
