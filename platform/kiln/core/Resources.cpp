/*
 * Keeps one process-wide view of the resource table and searches it front to back by id and type.
 * Until a table is installed the view is empty, so every lookup throws.
 */
#include "platform/kiln/core/Resources.h"

#include <cstdio>
#include <cstring>

namespace kiln {
namespace {
std::span<const Resource>& table() {
    static std::span<const Resource> t;
    return t;
}

std::string loadMessage(int id, const std::string& type) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "Failed to load resource: #%d type: %s", id, type.c_str());
    return buf;
}
} // namespace

ResourceLoadExc::ResourceLoadExc(int id, const std::string& type)
    : std::runtime_error(loadMessage(id, type)), id_(id), type_(type) {}

void setResourceTable(std::span<const Resource> t) { table() = t; }
std::span<const Resource> resourceTable() { return table(); }

std::span<const std::uint8_t> findResource(int id, const char* type) {
    for (const Resource& r : table()) {
        // With duplicates the first entry wins; the returned span points at the table's own bytes.
        if (r.id == id && std::strcmp(r.type, type) == 0) return {r.data, r.size};
    }
    throw ResourceLoadExc(id, type);
}

} // namespace kiln
