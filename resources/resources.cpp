// The calculator's built-in pictures: the BMP files drawn by the face generator at build time
// and compiled into the program, found by their resource id.
#include "resources/resources.h"

#include "resources/resource_table.h"

const uint8_t* ResourceBytes(int id, size_t& size) {
    for (size_t k = 0; k < RESOURCE_ENTRY_COUNT; ++k) {
        if (RESOURCE_ENTRIES[k].id == id) {
            size = RESOURCE_ENTRIES[k].size;
            return RESOURCE_ENTRIES[k].bytes;
        }
    }
    size = 0;
    return nullptr;
}
