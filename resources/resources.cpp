// The calculator's built-in pictures: the BMP files drawn by the face generator at build time
// and compiled into the program, found by their resource id.
#include "resources/resources.h"

#include <vector>

#include "resources/resource_table.h"

namespace {
std::vector<ResourceEntry> added;  // with the machine's guard held, as the face reads them
}

void AddResource(int id, const uint8_t* bytes, size_t size) { added.push_back({id, bytes, size}); }

const uint8_t* ResourceBytes(int id, size_t& size) {
    for (auto entry = added.rbegin(); entry != added.rend(); ++entry) {
        if (entry->id == id) {
            size = entry->size;
            return entry->bytes;
        }
    }
    for (size_t k = 0; k < RESOURCE_ENTRY_COUNT; ++k) {
        if (RESOURCE_ENTRIES[k].id == id) {
            size = RESOURCE_ENTRIES[k].size;
            return RESOURCE_ENTRIES[k].bytes;
        }
    }
    size = 0;
    return nullptr;
}
