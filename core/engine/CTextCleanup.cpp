#include "core/engine/CTextCleanup.h"

#include "core/engine/CMarkerFinder.h"
#include "core/engine/CTextTools.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string_view>

namespace kestrix {

namespace {

struct Entity {
    std::string_view entity;
    std::string_view character;
};

constexpr std::array<Entity, 5> kEntities{{
    {"&amp;", "&"},
    {"&apos;", "'"},
    {"&quot;", "\""},
    {"&lt;", "<"},
    {"&gt;", ">"},
}};

constexpr std::string_view kOpen = "<!--";
constexpr std::string_view kClose = "-->";

// Comments out, in one left-to-right pass. `out` holds the text before the read
// position; what is cut can join a comment opener from its tail and the input, and
// a "-->" that ends before a comment drops everything before it, so the positions
// of the "-->" kept in `out` are remembered.
std::string StripComments(std::string_view in) {
    std::string out;
    std::size_t start = 0; // out[start..] is the kept text
    std::deque<std::size_t> closers;
    std::size_t pos = 0;

    auto append = [&](std::string_view chunk) {
        const std::size_t oldSize = out.size();
        out.append(chunk);
        std::size_t from = oldSize >= 2 ? oldSize - 2 : 0;
        if (from < start) {
            from = start;
        }
        for (std::size_t q = out.find(kClose, from); q != std::string::npos;
             q = out.find(kClose, q + kClose.size())) {
            closers.push_back(q);
        }
    };

    for (;;) {
        const std::string_view rest = in.substr(pos);
        std::size_t opener = std::string::npos;
        std::size_t openerEnd = 0; // in `in`
        for (std::size_t k = 3; k >= 1; --k) {
            if (out.size() - start >= k &&
                std::string_view(out).substr(out.size() - k) == kOpen.substr(0, k) &&
                rest.substr(0, kOpen.size() - k) == kOpen.substr(k)) {
                opener = out.size() - k;
                openerEnd = pos + (kOpen.size() - k);
                break;
            }
        }
        if (opener == std::string::npos) {
            const std::size_t found = in.find(kOpen, pos);
            if (found == std::string_view::npos) {
                append(rest);
                break;
            }
            append(in.substr(pos, found - pos));
            opener = out.size();
            openerEnd = found + kOpen.size();
        }
        if (!closers.empty() && closers.front() + kClose.size() <= opener) {
            start = closers.front() + kClose.size();
            closers.pop_front();
        }
        out.resize(opener);
        const std::size_t close = in.find(kClose, openerEnd);
        pos = close == std::string_view::npos ? in.size() : close + kClose.size();
    }
    return out.substr(start);
}

// Tags out, in one pass and in place: what is kept is copied down over what was cut.
// The text has no comment opener left.
void StripTags(std::string& text) {
    const std::size_t size = text.size();
    std::size_t write = 0;
    std::size_t pos = 0;
    std::size_t nextLt = text.find('<');
    std::size_t nextGt = text.find('>');
    auto keep = [&](std::size_t from, std::size_t count) {
        if (write != from && count > 0) {
            std::memmove(&text[write], &text[from], count);
        }
        write += count;
    };
    for (;;) {
        if (nextLt != std::string::npos && nextLt < pos) {
            nextLt = text.find('<', pos);
        }
        if (nextGt != std::string::npos && nextGt < pos) {
            nextGt = text.find('>', pos);
        }
        if (nextGt != std::string::npos && (nextLt == std::string::npos || nextGt < nextLt)) {
            write = 0; // a stray ">" takes everything before it along
            pos = nextGt + 1;
            continue;
        }
        if (nextLt == std::string::npos || nextGt == std::string::npos) {
            keep(pos, size - pos);
            text.resize(write);
            return;
        }
        keep(pos, nextLt - pos);
        pos = nextGt + 1;
    }
}

// ReplaceAll for a replacement no longer than what it replaces, done in place: what is
// written never reaches the part still to be searched, so no second buffer is needed.
std::size_t ShrinkAll(std::string& text, std::string_view what, std::string_view with,
                      std::size_t from = 0) {
    std::size_t pos = CTextTools::Find(text, what, from);
    if (pos == std::string::npos) {
        return 0;
    }
    char* data = text.data();
    std::size_t write = pos;
    std::size_t read = pos;
    std::size_t count = 0;
    while (pos != std::string::npos) {
        if (write != read && pos > read) {
            std::memmove(data + write, data + read, pos - read);
        }
        write += pos - read;
        std::memcpy(data + write, with.data(), with.size());
        write += with.size();
        read = pos + what.size();
        ++count;
        pos = CTextTools::Find(text, what, read);
    }
    const std::size_t rest = text.size() - read;
    if (write != read && rest > 0) {
        std::memmove(data + write, data + read, rest);
    }
    text.resize(write + rest);
    return count;
}

} // namespace

void CTextCleanup::StripMarkup(std::string& text) {
    // A comment opener starts with "<": no "<", no comment; and the search for one
    // begins at the first "<".
    static const CMarkerFinder kComment{std::string(kOpen), false};
    std::size_t lt = text.find('<');
    if (lt != std::string::npos && kComment.Find(text, lt) != std::string::npos) {
        text = StripComments(text);
        lt = text.find('<');
    }
    if (lt != std::string::npos || text.find('>') != std::string::npos) {
        StripTags(text);
    }
}

bool CTextCleanup::DecodeEntitiesOnce(std::string& text, bool withAmpersand) {
    // One look at every "&" tells which kinds occur; the first of them is decoded.
    constexpr std::string_view kNbsp = "&nbsp;";
    // The first occurrence of the kind chosen is where its replacement begins.
    std::size_t first = kEntities.size();
    std::size_t firstAt = 0;
    const std::size_t from = withAmpersand ? 0 : 1;
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        const std::string_view rest = std::string_view(text).substr(at);
        if (rest.size() < 4) {
            break; // too short for any entity, and no "&" after it
        }
        // The letter after "&" tells the kinds apart but for &amp; and &apos;.
        std::size_t kind = kEntities.size();
        switch (rest[1]) {
        case 'n':
            if (rest.substr(0, kNbsp.size()) == kNbsp) {
                return ShrinkAll(text, kNbsp, " ", at) > 0;
            }
            break;
        case 'a':
            kind = rest[2] == 'm' ? 0 : 1;
            break;
        case 'q':
            kind = 2;
            break;
        case 'l':
            kind = 3;
            break;
        case 'g':
            kind = 4;
            break;
        default:
            break;
        }
        if (kind >= from && kind < first &&
            rest.substr(0, kEntities[kind].entity.size()) == kEntities[kind].entity) {
            first = kind;
            firstAt = at;
        }
    }
    if (first < kEntities.size()) {
        return ShrinkAll(text, kEntities[first].entity, kEntities[first].character, firstAt) > 0;
    }
    return false;
}

void CTextCleanup::NormalizeXmlEntities(std::string& text, bool withAmpersand) {
    if (std::none_of(text.begin(), text.end(), [](char c) {
            return c == '&' || c == '\'' || c == '"' || c == '<' || c == '>';
        })) {
        return;
    }
    ShrinkAll(text, "&nbsp;", " ");
    const std::size_t first = withAmpersand ? 0 : 1;
    for (std::size_t i = first; i < kEntities.size(); ++i) {
        ShrinkAll(text, kEntities[i].entity, kEntities[i].character);
    }
    for (std::size_t i = first; i < kEntities.size(); ++i) {
        CTextTools::ReplaceAll(text, kEntities[i].character, kEntities[i].entity);
    }
}

} // namespace kestrix
