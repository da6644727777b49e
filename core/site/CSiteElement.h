#pragma once

#include "platform/xml/XmlNode.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// Base of the site-definition views: one element of a loaded document, read with the
// language's value conventions. A view owns nothing; it is valid while its document lives.
//
// - A missing attribute reads as empty text.
// - An integer is the decimal prefix of the text (leading blanks, a sign, digits):
//   "  -3x" is -3; "", "-" and "abc" are 0.
// - A flag is on when that integer is not 0.
// Element and attribute names are compared with case, except where a view says otherwise.
class CSiteElement {
public:
    explicit CSiteElement(const xml::XmlNode& element)
        : m_element(element) {}

    // The element itself, for callers that change the definition in memory.
    const xml::XmlNode& Element() const { return m_element; }
    std::string ElementName() const;

    std::string Text(std::string_view attribute) const;
    int Integer(std::string_view attribute) const;
    bool Flag(std::string_view attribute) const;

    static int ParseInteger(std::string_view text);
    static bool EqualsNoCase(std::string_view a, std::string_view b);
    static std::string ToLowerAscii(std::string_view text);
    static std::string ToUpperAscii(std::string_view text);

protected:
    // The direct child elements with exactly that name, or all of them for an empty
    // name, in document order; comments and text are passed over.
    std::vector<xml::XmlNode> ChildElements(std::string_view name = {}) const;

    // The children named `inner` of every direct child named `outer`, in document order.
    std::vector<xml::XmlNode> Grandchildren(std::string_view outer, std::string_view inner) const;

    template <typename View>
    static std::vector<View> Views(const std::vector<xml::XmlNode>& nodes) {
        std::vector<View> views;
        views.reserve(nodes.size());
        for (const xml::XmlNode& node : nodes) {
            views.emplace_back(node);
        }
        return views;
    }

private:
    xml::XmlNode m_element;
};

} // namespace kestrix
