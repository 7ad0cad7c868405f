// The table of built-in pictures that the build generates (resource_data.cpp in the build
// folder, written by tools/make_face): each resource id with its BMP file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct ResourceEntry {
    int id;
    const uint8_t* bytes;
    size_t size;
};

extern const ResourceEntry RESOURCE_ENTRIES[];
extern const size_t RESOURCE_ENTRY_COUNT;
