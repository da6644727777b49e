#include "core/engine/ParseRule.h"

#include "core/site/CSiteParsingElement.h"

namespace kestrix {

_tagParseRule::_tagParseRule(const _tagParseRule& other)
    : start(other.start)
    , end(other.end)
    , addroot(other.addroot)
    , openroot(other.openroot)
    , follow(other.follow)
    , getlink(other.getlink)
    , hasAddroot(other.hasAddroot)
    , incstart(other.incstart)
    , incend(other.incend)
    , removelf(other.removelf)
    , nocase(other.nocase)
    , noxmlreformat(other.noxmlreformat)
    , noxmlremove(other.noxmlremove)
    , querylink_result(other.querylink_result)
    , elementName(other.elementName) {}

_tagParseRule& _tagParseRule::operator=(const _tagParseRule& other) {
    if (this != &other) {
        start = other.start;
        end = other.end;
        addroot = other.addroot;
        openroot = other.openroot;
        follow = other.follow;
        getlink = other.getlink;
        hasAddroot = other.hasAddroot;
        incstart = other.incstart;
        incend = other.incend;
        removelf = other.removelf;
        nocase = other.nocase;
        noxmlreformat = other.noxmlreformat;
        noxmlremove = other.noxmlremove;
        querylink_result = other.querylink_result;
        element = xml::XmlNode();
        elementName = other.elementName;
    }
    return *this;
}

void _tagParseRule::Read(const CSiteParsingElement& from) {
    element = from.Element();
    nocase = from.NoCase() ? 1 : 0;
    start = from.StartMarker();
    end = from.EndMarker();
    follow = from.Follow() ? 1 : 0;
    getlink = from.GetLink() ? 1 : 0;
    addroot = from.AddRoot();
    hasAddroot = addroot.empty() ? 0 : 1;
    openroot = from.OpenRoot();
    incstart = from.IncStart() ? 1 : 0;
    incend = from.IncEnd() ? 1 : 0;
    removelf = from.RemoveLf() ? 1 : 0;
    querylink_result = from.QueryLinkResult() ? 1 : 0;
    elementName = from.ElementName();
    noxmlreformat = from.NoXmlReformat() ? 1 : 0;
    noxmlremove = from.NoXmlRemove() ? 1 : 0;
}

} // namespace kestrix
