#pragma once

#include <string>

namespace kestrix {

// Clean-up of the texts cut out of pages: markup removal and entity decoding.
// Stateless; any thread.
class CTextCleanup {
public:
    // Removes comments and tags:
    // - every "<!--" up to the next "-->" is cut, an unclosed one up to the end; a "-->"
    //   that ends before the first comment takes everything before it along;
    // - a ">" before any "<" takes everything up to it along (so a text without "<" loses
    //   everything up to its last ">");
    // - every "<" up to the next ">" is cut; a "<" without a ">" after it stays, with
    //   everything after it.
    // One pass over the text.
    static void StripMarkup(std::string& text);

    // Every "&nbsp;" becomes a blank; when there was none, the first entity kind of
    // &amp; &apos; &quot; &lt; &gt; (without "&amp;" unless `withAmpersand`) that occurs
    // is decoded everywhere, and the others are left for the next call. True when
    // anything changed. Each call shortens the text, so a loop over it ends.
    static bool DecodeEntitiesOnce(std::string& text, bool withAmpersand);

    // Every "&nbsp;" becomes a blank, then the entities are decoded and the characters
    // encoded again, both in the order & ' " < > (the ampersand only with
    // `withAmpersand`).
    static void NormalizeXmlEntities(std::string& text, bool withAmpersand);
};

} // namespace kestrix
