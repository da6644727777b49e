#include "core/http/UrlTools.h"

#include "platform/inet/Url.h"

namespace kestrix {

bool NormalizeRootUrl(std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (text.back() != '/') {
        text += '/';
    }
    return text.find("://") != std::string::npos;
}

std::string GetRootUrl(std::string_view url) {
    return inet::Url::rootOf(url);
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
    return inet::Url::resolve(base, reference).value_or(std::string(reference));
}

} // namespace kestrix
