// The two builds' images: the real DLL read from its file, and the Linux
// build loaded into this program, with the names of its functions.
#pragma once

#include <memory>

#include "host/panel/module_loader.h"
#include "host/pe/pe_image.h"
#include "records.h"

namespace vindrel::records {

namespace pe = host::pe;

// A PE32 module file, read by the documented 32-bit positions. Addresses are
// those of the file's preferred image base, as its pointers hold them.
class PeFileImage : public Image {
public:
    static std::unique_ptr<PeFileImage> load(const std::string& file, std::string& error);

    bool documented_layout() const override { return true; }
    std::size_t pointer_bytes() const override { return 4; }
    std::optional<std::vector<std::uint8_t>> read(Address address, std::size_t size) const override;

    Address linkage() const { return linkage_; }
    Address import_table() const { return import_table_; }

private:
    explicit PeFileImage(pe::Image image) : image_(std::move(image)) {}

    pe::Image image_;
    Address linkage_ = 0, import_table_ = 0;
};

// A module loaded into this program (the Linux build), read in place within
// its mapped segments, laid out as this program's own declarations.
class LoadedImage : public Image {
public:
    static std::unique_ptr<LoadedImage> load(const std::string& file, std::string& error);

    bool documented_layout() const override { return false; }
    std::size_t pointer_bytes() const override { return sizeof(void*); }
    std::optional<std::vector<std::uint8_t>> read(Address address, std::size_t size) const override;

    Address linkage() const;
    Address import_table() const;

    // The names of `functions` from the library's symbol table. A function
    // with no symbol, or with two at its address (folded), is an error.
    std::optional<FunctionNames> names(const std::vector<Address>& functions, std::string& error) const;

private:
    LoadedImage() = default;

    std::unique_ptr<host::LoadedModule> module_;
    std::string path_;
    Address load_bias_ = 0;
    struct Segment {
        Address first, end;
    };
    std::vector<Segment> segments_;
};

}  // namespace vindrel::records
