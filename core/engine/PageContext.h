#pragma once

#include "platform/com/ComPtr.h"
#include "platform/xml/XmlNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrix {

class CBytesStream;
class IJobSearchInfo;
struct _tagUrlInfo;

namespace inet {
class Session;
}

// One page being parsed. Copies add a reference to the criteria; destruction releases
// it. The pointers and the text belong to whoever made the context (the fetch loop):
// they are valid during the calls the context is handed to, so a listener copies what
// it keeps.
struct _tagPageContext {
    xml::XmlNode urlElement;            // the definition's `url`
    inet::Session* session = nullptr;   // the Internet session in use
    _tagUrlInfo* request = nullptr;     // the request being parsed (head of the queue)
    CBytesStream* pageBuffer = nullptr; // the page as received
    // The same bytes as one immutable text, shared by every record made from the page;
    // null when nothing was received.
    std::shared_ptr<const std::string> page;
    std::string_view text;              // what is still to be parsed at this level
    ComPtr<IJobSearchInfo> criteria;    // one reference held
    std::uint32_t tickCount = 0;        // system tick count when the context was made

    _tagPageContext();
    _tagPageContext(const _tagPageContext& other);
    _tagPageContext& operator=(const _tagPageContext& other);
    ~_tagPageContext();

    // Holds a reference to `info` in place of the current criteria.
    void SetCriteria(IJobSearchInfo* info);
};

} // namespace kestrix
