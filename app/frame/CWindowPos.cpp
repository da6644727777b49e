#include "app/frame/CWindowPos.h"

#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "platform/xml/XmlDocument.h"

#include <charconv>
#include <string_view>

namespace kestrix {

namespace {

int ReadNumber(const xml::XmlNode& node, const char* name) {
    const std::string text = node.attribute(name);
    int value = 0;
    const char* first = text.data();
    if (!text.empty() && text[0] == '+') {
        ++first;
    }
    std::from_chars(first, text.data() + text.size(), value);
    return value;
}

// windowPos/<name> under the root, compared in code: the name never becomes XPath.
xml::XmlNode FindChild(const xml::XmlNode& parent, std::string_view name) {
    for (xml::XmlNode child = parent.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.name() == name) {
            return child;
        }
    }
    return {};
}

} // namespace

CWindowPos::CWindowPos(std::string name, std::string configFile, const Rect& workArea)
    : m_name(std::move(name))
    , m_configFile(std::move(configFile)) {
    xml::XmlDocument document;
    {
        CSafeXmlFile::Lock lock(m_configFile);
        if (!document.loadFile(m_configFile)) {
            return;
        }
    }
    const xml::XmlNode pos = FindChild(FindChild(document.root(), CConfigFile::kWindowPos), m_name);
    if (!pos) {
        return;
    }
    m_maximised = ReadNumber(pos, CConfigFile::kMaximized) != 0;
    const Rect loaded{ReadNumber(pos, CConfigFile::kPosLeft), ReadNumber(pos, CConfigFile::kPosTop),
                      ReadNumber(pos, CConfigFile::kPosRight),
                      ReadNumber(pos, CConfigFile::kPosBottom)};
    m_rect = Clamp(loaded, workArea);
    m_valid = (m_rect.right > m_rect.left && m_rect.bottom > m_rect.top) || m_maximised;
}

CWindowPos::Rect CWindowPos::Clamp(Rect r, const Rect& work) {
    if (r.left < 0) {
        r.left = 0;
    }
    if (r.top < 0) {
        r.top = 0;
    }
    if (r.right <= r.left) {
        r.right = r.left + 700;
    }
    if (r.bottom <= r.top) {
        r.bottom = r.top + 600;
    }
    if (r.right > work.right) {
        const int shift = r.right - work.right;
        r.left -= shift;
        r.right -= shift;
    }
    if (r.bottom > work.bottom) {
        const int shift = r.bottom - work.bottom;
        r.top -= shift;
        r.bottom -= shift;
    }
    if (r.top < work.top) {
        r.top = work.top;
    }
    if (r.left < work.left) {
        r.left = work.left;
    }
    return r;
}

bool CWindowPos::SavePos(const Rect& rect, bool maximised, bool minimised) const {
    return CSafeXmlFile::Update(m_configFile, [&](xml::XmlDocument& document) {
        const xml::XmlNode root = document.root();
        if (!root) {
            return false;
        }
        xml::XmlNode all = FindChild(root, CConfigFile::kWindowPos);
        if (!all) {
            all = root.appendElement(CConfigFile::kWindowPos);
        }
        xml::XmlNode pos = FindChild(all, m_name);
        if (!pos) {
            pos = all.appendElement(m_name);
        }
        if (maximised) {
            pos.setAttribute(CConfigFile::kMaximized, "1");
        } else if (!minimised) {
            pos.setAttribute(CConfigFile::kMaximized, "0");
            pos.setAttribute(CConfigFile::kPosLeft, std::to_string(rect.left));
            pos.setAttribute(CConfigFile::kPosTop, std::to_string(rect.top));
            pos.setAttribute(CConfigFile::kPosRight, std::to_string(rect.right));
            pos.setAttribute(CConfigFile::kPosBottom, std::to_string(rect.bottom));
        }
        return true;
    });
}

} // namespace kestrix
