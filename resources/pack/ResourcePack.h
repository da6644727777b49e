#pragma once

#include <cstddef>

// The table of the resources carried by Kestrixui (private to the library).
// Its definition is generated at build time from the folders of resources/.
namespace kestrix::resources {

struct ResourceEntry {
    unsigned int type;
    unsigned int id;
    const unsigned char* begin;
    const unsigned char* end;
};

extern const ResourceEntry g_resourceTable[];
extern const std::size_t g_resourceCount;

} // namespace kestrix::resources
