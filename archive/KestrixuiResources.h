#pragma once

#include "archive/KestrixuiApi.h"

#include <cstddef>

// The data resources that Kestrixui carries, reached through one exported C
// function so that a reader can find it with dlsym after loading the library by name.

namespace kestrix {

// Resource type of every resource of the pack (the HTML resource type, 23).
inline constexpr unsigned int kResourceTypeHtml = 23;
inline constexpr unsigned int kResourceSiteDatabase = 162;
inline constexpr unsigned int kResourceWebFolder = 1006;
inline constexpr unsigned int kResourceDefaultConfig = 1007;

// File name by which the library is loaded.
inline constexpr const char* kKestrixuiModuleName = "libKestrixui.so";
inline constexpr const char* kFindResourceSymbol = "KestrixuiFindResource";

using FindResourceFunction = int (*)(unsigned int type, unsigned int id, const unsigned char** data,
                                     std::size_t* size);

} // namespace kestrix

extern "C" {

// Finds resource `id` of `type`. Answers 1 and sets *data and *size (the bytes
// stay owned by the library and live while it is loaded), or 0 when there is no
// such resource or an out pointer is null.
KESTRIXUI_API int KestrixuiFindResource(unsigned int type, unsigned int id,
                                        const unsigned char** data, std::size_t* size);
}
