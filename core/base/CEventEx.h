#pragma once

#include "platform/win/Event.h"

#include <string>

namespace kestrix {

// An event with a name kept as text (for tracing; the event itself is unnamed
// and private to the process).
class CEventEx : public win::Event {
public:
    CEventEx(std::string name, bool manualReset, bool initiallySet = false)
        : win::Event(manualReset, initiallySet)
        , m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

} // namespace kestrix
