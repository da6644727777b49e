#include "platform/browser/PageMessage.h"

namespace kestrix::browser {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<std::string> DecodeFormComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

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
        const auto name = DecodeFormComponent(pair.substr(0, equals));
        const auto value = DecodeFormComponent(pair.substr(equals + 1));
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
