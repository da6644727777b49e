#pragma once

#include "archive/KestrixuiResources.h"

#include <string>

// Readers of the data resources carried by Kestrixui. Each loads the library,
// copies one resource out and frees the library again.
namespace kestrix {

// Writes resource `id` of `type` to `path`, creating the folder that the path
// names (one level) and replacing the file's content. A link at `path` is not
// followed. False when the library does not load, the resource does not exist
// or the file cannot be written.
bool ExtractResourceToFile(unsigned int id, const std::string& path,
                           unsigned int type = kResourceTypeHtml);

// Sets `text` to the bytes of resource `id` of `type`, exactly its size long.
// False (and `text` unchanged) when the library does not load or the resource
// does not exist.
bool LoadResourceText(unsigned int id, std::string& text, unsigned int type = kResourceTypeHtml);

} // namespace kestrix
