#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

// Pieces of the default-browser detection: the desktop environment names the browser's
// desktop entry, whose Exec line is cut down to the program, which is found on PATH.

// Cuts an open command to its program: before the first '"' followed by "%1", then
// before the first '"' followed by " -", then before the first "-url" that begins an
// argument; blanks, then double quotes, are trimmed at both ends. Case is kept.
std::string CutOpenCommand(std::string_view command);

// An Exec value without its field codes (%u, %U, %f, %F, %i, %c, %k ...); "%%" is a
// percent sign.
std::string RemoveFieldCodes(std::string_view exec);

// The first argument of an Exec value by its quoting rules: up to the first blank, or a
// double-quoted argument with \" \` \$ \\ undone. An unclosed quote runs to the end.
std::string FirstExecArgument(std::string_view exec);

// The browser command of an Exec value: its field codes removed, its first argument
// taken and cut by CutOpenCommand.
std::string BrowserCommandFromExec(std::string_view exec);

// The Exec value of the "Desktop Entry" group of a desktop file's text, with the
// string escapes (\s \n \t \r \\) undone; none when the group has no Exec key.
std::optional<std::string> DesktopEntryExec(std::string_view content);

// Whether a name is a bare desktop file id ("firefox.desktop"): no folder part, no
// leading dot, no control characters.
bool IsDesktopFileId(std::string_view id);

// The path of the desktop file `id` in the applications folders of the XDG data
// folders ($XDG_DATA_HOME or ~/.local/share first, then $XDG_DATA_DIRS or
// /usr/local/share:/usr/share); empty when there is none or the id is not bare.
// Relative folders in the variables are ignored.
std::string FindDesktopFile(std::string_view id);

// The program's full path: a name without '/' is looked up in the absolute folders of
// `searchPath` (a PATH value); a name with '/' must be absolute. Only an executable
// regular file is taken; empty when none is found.
std::string ResolveProgram(std::string_view program, std::string_view searchPath);

} // namespace kestrix
