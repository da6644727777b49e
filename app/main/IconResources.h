#pragma once

#include <wx/bitmap.h>

namespace kestrix {

// The program's small icons by resource id, drawn at `size` pixels; a null
// bitmap (not Ok) for an id that has no icon.
wxBitmap LoadIconResource(int iconId, int size);

} // namespace kestrix
