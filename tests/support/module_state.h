// The module's own state, read in place from a loaded Vindrel.so: its flags,
// first-draw latches and global records are hidden symbols, so they are found
// through the file's symbol table and the address the library was mapped at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/host_contract.h"

namespace vindrel::test {

struct NamedFlag {
    std::string name;
    std::int32_t* flag;
};

// A first-draw latch is private to its gauge and only ever set to 1, so the
// optimiser may narrow it to one byte; only that byte is read.
struct NamedLatch {
    std::string name;
    const unsigned char* latch;
};

struct NamedRecord {
    std::string name;
    ModuleVar* record;
};

struct ModuleState {
    std::vector<NamedFlag> flags;      // the twelve module-wide flags, xpndr_vfr_stamp among them
    std::vector<NamedLatch> latches;   // the eight first-draw latches
    std::vector<NamedRecord> records;  // the ten global module-variable records

    // Finds them in the library that holds `linkage`; false, with `error` set,
    // if any is missing or the symbol table does not match the mapping.
    bool find(const ModuleLinkage& linkage, std::string& error);

    // The first flag or latch outside 0 and 1 (the stamp excepted), or "".
    std::string first_non_boolean() const;
    // The first flag, latch or record value that is not 0 as at load, or "".
    std::string first_not_as_loaded() const;
};

// True while a library of this path is still mapped in the process.
bool library_is_mapped(const std::string& path);

}  // namespace vindrel::test
