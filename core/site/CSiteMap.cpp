#include "core/site/CSiteMap.h"

#include "core/site/CSiteWebsite.h"

namespace kestrix {

std::string CSiteMap::File() const {
    std::string file = Text("file");
    return file.empty() ? std::string("searchconfig.xml") : file;
}

std::optional<CSiteWebsite> CSiteMap::Website() const {
    const xml::XmlNode parent = Element().parent();
    if (!parent.isElement()) {
        return std::nullopt;
    }
    return CSiteWebsite(parent);
}

} // namespace kestrix
