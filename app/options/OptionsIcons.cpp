#include "app/options/OptionsIcons.h"

#include <wx/artprov.h>

namespace kestrix {

wxIcon OptionsIcons::Get(int id) {
    return wxArtProvider::GetIcon(id == kWarning ? wxART_WARNING : wxART_INFORMATION, wxART_MENU,
                                  wxSize(16, 16));
}

} // namespace kestrix
