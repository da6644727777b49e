#pragma once

#include <wx/icon.h>

namespace kestrix {

// The tip and warning icons of the options tabs (resources 131 and 138).
class OptionsIcons {
public:
    static constexpr int kTip = 131;
    static constexpr int kWarning = 138;
    static wxIcon Get(int id);
};

} // namespace kestrix
