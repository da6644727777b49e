#include "resources/pack/ResourcePack.h"

#include "archive/KestrixuiResources.h"

extern "C" int KestrixuiFindResource(unsigned int type, unsigned int id, const unsigned char** data,
                                     std::size_t* size) {
    if (data == nullptr || size == nullptr) {
        return 0;
    }
    using kestrix::resources::g_resourceCount;
    using kestrix::resources::g_resourceTable;
    for (std::size_t i = 0; i < g_resourceCount; ++i) {
        const kestrix::resources::ResourceEntry& entry = g_resourceTable[i];
        if (entry.type == type && entry.id == id) {
            *data = entry.begin;
            *size = static_cast<std::size_t>(entry.end - entry.begin);
            return 1;
        }
    }
    return 0;
}
