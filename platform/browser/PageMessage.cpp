#include "platform/browser/PageMessage.h"

#include "platform/text/PercentText.h"

namespace kestrix::browser {

std::string PageMessage::field(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

std::optional<PageMessage> PageMessage::parse(std::string_view text) {
    if (text.size() > kMaxSize || text.empty()) {
        return std::nullopt;
    }
    PageMessage message;
    bool haveKind = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view pair = text.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const auto name = text::PercentDecode(pair.substr(0, equals), true);
        const auto value = text::PercentDecode(pair.substr(equals + 1), true);
        if (!name || !value || name->empty()) {
            return std::nullopt;
        }
        if (*name == "kind") {
            if (haveKind) {
                return std::nullopt;
            }
            message.kind = *value;
            haveKind = true;
        } else if (!message.fields.emplace(*name, *value).second) {
            return std::nullopt;
        }
        start = end + 1;
    }
    if (!haveKind || message.kind.empty()) {
        return std::nullopt;
    }
    return message;
}

} // namespace kestrix::browser
