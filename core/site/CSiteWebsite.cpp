#include "core/site/CSiteWebsite.h"

namespace kestrix {

std::vector<CSiteUrl> CSiteWebsite::Urls() const {
    return Views<CSiteUrl>(ChildElements("url"));
}

std::vector<CSiteMap> CSiteWebsite::Maps() const {
    return Views<CSiteMap>(ChildElements("map"));
}

} // namespace kestrix
