// Placeholder: no pictures are built in yet.
#include "resources/resources.h"

const uint8_t* ResourceBytes(int, size_t& size) {
    size = 0;
    return nullptr;
}
