#pragma once

#include <string>

namespace kestrix {

// A window's placement, kept in the configuration file as windowPos/<name>
// with "maximized", "posLeft", "posTop", "posRight" and "posBottom". Loaded
// when made and brought inside the work area; saved by SavePos. No wx here:
// the window's side passes rectangles in.
class CWindowPos {
public:
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    // Loads the placement of `name` from `configFile` and clamps it to
    // `workArea`. Without the file or the element nothing is valid.
    CWindowPos(std::string name, std::string configFile, const Rect& workArea);
    virtual ~CWindowPos() = default;

    // The loaded values made usable: negative left or top become 0, an empty
    // width 700 and an empty height 600; then moved inside the work area,
    // shrinking only at its left and top edges.
    static Rect Clamp(Rect rect, const Rect& workArea);

    // Writes the placement: only "maximized" = "1" when maximised, nothing
    // when minimised, else "maximized" = "0" and the rectangle. A file that
    // does not load is left as it is. True when the file was saved.
    bool SavePos(const Rect& rect, bool maximised, bool minimised) const;

    const std::string& GetName() const { return m_name; }
    const Rect& GetRect() const { return m_rect; }
    bool IsValid() const { return m_valid; }
    bool IsMaximised() const { return m_maximised; }

private:
    std::string m_name;
    std::string m_configFile;
    Rect m_rect;
    bool m_valid = false;
    bool m_maximised = false;
};

} // namespace kestrix
