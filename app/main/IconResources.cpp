#include "app/main/IconResources.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/pen.h>

namespace kestrix {

namespace {

struct IconLook {
    int id;
    unsigned long colour; // COLORREF
    const char* glyph;
    bool square;
};

// 128 program, 129 shell command, 138 attention, 178 starting the browser, 179 printing, 181
// searching, 182 browsing, 189 home, 191 results, 192 licence, 194 stopped.
constexpr IconLook kIcons[] = {
    {128, 0x00A05000, "K", false}, {129, 0x00008000, ">", false}, {138, 0x0000A0F0, "!", false},
    {178, 0x00808000, "W", false}, {179, 0x00606060, "P", true},  {181, 0x00C07000, "S", false},
    {182, 0x00808000, "B", false}, {189, 0x00408000, "H", true},  {191, 0x00804000, "R", true},
    {192, 0x00404080, "L", true},  {194, 0x000000C0, "X", true},
};

} // namespace

wxBitmap LoadIconResource(int iconId, int size) {
    for (const IconLook& look : kIcons) {
        if (look.id != iconId) {
            continue;
        }
        wxBitmap bitmap(size, size, 32);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            const wxColour colour(look.colour);
            dc.SetBrush(wxBrush(colour));
            dc.SetPen(wxPen(colour.ChangeLightness(70)));
            if (look.square) {
                dc.DrawRoundedRectangle(0, 0, size, size, 2);
            } else {
                dc.DrawEllipse(0, 0, size, size);
            }
            wxFont font(wxFontInfo(std::max(6, size * 2 / 3)).Bold());
            dc.SetFont(font);
            dc.SetTextForeground(*wxWHITE);
            const wxSize extent = dc.GetTextExtent(look.glyph);
            dc.DrawText(look.glyph, (size - extent.x) / 2, (size - extent.y) / 2);
        }
        return bitmap;
    }
    return wxNullBitmap;
}

} // namespace kestrix
