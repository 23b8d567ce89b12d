// Resources: files embedded in the program, found by type name and id.
//
// The build turns the files listed in resources/resources.list into a table
// compiled into the executable (see tools/embed). The program installs that
// table once at start with setResourceTable; findResource then looks a
// resource up by its type name ("IMAGE", "TTF") and numeric id.
//
// A resource that is not there raises ResourceLoadExc with the message
// "Failed to load resource: #<id> type: <type>". Decoders (textures, fonts)
// raise the same error when the data cannot be decoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace kiln {

struct Resource {
    const char* type;         // type name, e.g. "IMAGE"
    int id;                   // numeric id
    const std::uint8_t* data; // the file's bytes
    std::size_t size;         // their count
};

class ResourceLoadExc : public std::runtime_error {
public:
    ResourceLoadExc(int id, const std::string& type);
    int id() const { return id_; }
    const std::string& type() const { return type_; }

private:
    int id_;
    std::string type_;
};

// Installs the table findResource searches (the generated table of the
// program, or a test's own). The table must outlive every lookup.
void setResourceTable(std::span<const Resource> table);
std::span<const Resource> resourceTable();

// The bytes of the resource with this id and type; throws ResourceLoadExc.
std::span<const std::uint8_t> findResource(int id, const char* type);

} // namespace kiln
