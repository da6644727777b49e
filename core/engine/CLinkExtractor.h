#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

struct _tagParseRule;
struct _tagSearchResult;
struct _tagUrlInfo;

// Turns the piece of a link rule into a link and its text, and makes links absolute.
// Stateless; any thread.
class CLinkExtractor {
public:
    // Fills the result's raw, href and text from the piece: tags lower-cased (names
    // only) for a rule without case, the link taken from the first href= (HREF= when
    // there is none), prefixed with the rule's addroot, made absolute against the
    // request's address, the text stripped of markup and entities. False, with only raw
    // set, when the piece holds no href= at all.
    static bool ExtractLinkParts(const _tagParseRule& rule, const _tagUrlInfo& request,
                                 const std::string& piece, _tagSearchResult& result);

    // Lower-cases the name of every tag ("<" up to the next ">") and of its attributes;
    // attribute values and the text between tags keep their case.
    static void LowerTagNames(std::string& raw);

    // `reference` resolved against `base` as a browser does (RFC 3986, dot segments
    // removed). Nothing when `base` is not an absolute address.
    static std::optional<std::string> ResolveReference(std::string_view base,
                                                       std::string_view reference);

    // A link that addroot left relative: the request's address up to its last "/"
    // (its root, see Url::rootOf, for a link from the root) in front of it.
    static std::string PrefixLink(const std::string& href, const _tagUrlInfo& request,
                                  bool fromRoot);

    // Everything of an address after its host (path and query); empty when the
    // address does not parse.
    static std::string GetObjectPart(std::string_view link);
};

} // namespace kestrix
