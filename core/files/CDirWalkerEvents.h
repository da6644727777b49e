#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <string>

namespace kestrix {

class CDirWalker;

// Events of a folder walk, fired on the walking thread; the walker is the
// first argument.
class CDirWalkerEvents : public CNotifierEventsBase {
public:
    // Kept for its place; never fired.
    virtual void OnWalkBegin(CDirWalker* /*walker*/) {}
    // A sub-folder; a listener may clear `recurse` to skip it.
    virtual void OnDirectory(CDirWalker* /*walker*/, const std::string& /*fullPath*/,
                             const std::string& /*name*/, bool& /*recurse*/) {}
    // A file that matches the walk's mask.
    virtual void OnFile(CDirWalker* /*walker*/, const std::string& /*fullPath*/,
                        const std::string& /*name*/) {}
    // Kept for its place; never fired.
    virtual void OnWalkEnd(CDirWalker* /*walker*/) {}
};

} // namespace kestrix
