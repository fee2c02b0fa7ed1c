/*
 * Finds a loaded library's variables by name and checks their values in place. find asks the
 * dynamic linker which file holds the linkage record and where it is mapped, reads that file's
 * symbol table, and turns each wanted symbol into a live address. The two first_ methods then read
 * through those pointers, so they show the state at the moment of the call. They need a find that
 * returned true, and a library that is still mapped.
 */
#include "module_state.h"

#include <dlfcn.h>
#include <elf.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vindrel::test {

namespace {

// find expects as many matches as each of these three lists has entries, so a name whose variable
// is gone from the module makes it fail.
const char* const flag_names[] = {
    "ap_on",    "adf_on", "dme_on",        "navcom1_on",     "navcom2_on",      "xpndr_on",
    "audio_on", "oat_on", "dme_time_mode", "oat_fahrenheit", "xpndr_vfr_flash", "xpndr_vfr_stamp",
};
const char* const latch_names[] = {
    "audio_started",   "ap_started",      "adf_started", "dme_started",
    "navcom1_started", "navcom2_started", "oat_started", "xpndr_started",
};
const char* const record_names[] = {
    "power_var",    "ap_master_var", "adf_freq_ext_var", "dme_speed_var", "dme_time_var",
    "com1_sel_var", "nav1_act_var",  "com2_sel_var",     "nav2_act_var",  "tick_var",
};

// A mangled object name "vindrel::NAME" or "vindrel::(anonymous)::NAME":
// "_ZN" then length-prefixed components, then "E".
bool names_vindrel_object(const char* mangled, const std::string& name)
{
    if (std::strncmp(mangled, "_ZN", 3) != 0)
        return false;
    std::vector<std::string> parts;
    const char* at = mangled + 3;
    // Each round takes one length and that many characters: "_ZN7vindrel5ap_onE" yields "vindrel"
    // and "ap_on" and stops at "E". A length running past the string's end is refused before it is
    // read.
    while (std::isdigit(static_cast<unsigned char>(*at))) {
        char* end = nullptr;
        const unsigned long length = std::strtoul(at, &end, 10);
        if (std::strlen(end) < length)
            return false;
        parts.emplace_back(end, length);
        at = end + length;
    }
    // The "E" must end the string, so a function's symbol, which has parameter codes after it,
    // does not match.
    if (std::strcmp(at, "E") != 0 || parts.empty() || parts.front() != "vindrel" || parts.back() != name)
        return false;
    return parts.size() == 2 || (parts.size() == 3 && parts[1] == "_GLOBAL__N_1");
}

}  // namespace

bool ModuleState::find(const ModuleLinkage& linkage, std::string& error)
{
    Dl_info info{};
    if (dladdr(&linkage, &info) == 0 || info.dli_fname == nullptr) {
        error = "the linkage record lies in no loaded library";
        return false;
    }
    // The full symbol table is not part of what the loader maps, so it is read from the file on
    // disk.
    std::ifstream in(info.dli_fname, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
        error = std::string("cannot read ") + info.dli_fname + " as ELF";
        return false;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(file.data());
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(base);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header.e_shoff);
    auto* mapped = static_cast<unsigned char*>(info.dli_fbase);
    // Cleared so that a repeated find does not add to the earlier results. A failure further down
    // can leave the lists partly filled.
    flags.clear();
    latches.clear();
    records.clear();
    bool linkage_matches = false;
    for (int s = 0; s < header.e_shnum; ++s) {
        if (sections[s].sh_type != SHT_SYMTAB)
            continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(base + sections[s].sh_offset);
        // A symbol table section's sh_link is the index of the section holding its names.
        const char* strings = reinterpret_cast<const char*>(base + sections[sections[s].sh_link].sh_offset);
        const std::size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
        for (std::size_t i = 0; i < count; ++i) {
            const char* name = strings + symbols[i].st_name;
            // In a shared library st_value is relative to the load base, so adding the base gives
            // the variable's address in this process.
            void* address = mapped + symbols[i].st_value;
            if (ELF64_ST_TYPE(symbols[i].st_info) != STT_OBJECT)
                continue;
            // Linkage is the one symbol whose live address is already known, so it proves that the
            // file and base fit the mapping.
            if (std::strcmp(name, "Linkage") == 0)
                linkage_matches = address == &linkage;
            // Matches are stored in symbol table order, which therefore decides what the first_
            // methods report first.
            for (const char* flag : flag_names)
                if (names_vindrel_object(name, flag))
                    flags.push_back({flag, static_cast<std::int32_t*>(address)});
            for (const char* latch : latch_names)
                if (names_vindrel_object(name, latch))
                    latches.push_back({latch, static_cast<const unsigned char*>(address)});
            for (const char* record : record_names)
                if (names_vindrel_object(name, record))
                    records.push_back({record, static_cast<ModuleVar*>(address)});
        }
    }
    if (!linkage_matches) {
        error = "the symbol table's Linkage is not the mapped one";
        return false;
    }
    // A name without a symbol lowers its total and a name matched twice raises it; the message
    // gives all three totals.
    if (flags.size() != std::size(flag_names) || latches.size() != std::size(latch_names) ||
        records.size() != std::size(record_names)) {
        error = "found " + std::to_string(flags.size()) + " flags, " + std::to_string(latches.size()) +
                " latches and " + std::to_string(records.size()) + " records in the symbol table";
        return false;
    }
    return true;
}

std::string ModuleState::first_non_boolean() const
{
    for (const NamedFlag& f : flags) {
        if (f.name != "xpndr_vfr_stamp" && *f.flag != 0 && *f.flag != 1)
            return f.name + " = " + std::to_string(*f.flag);
    }
    for (const NamedLatch& l : latches) {
        // The byte is unsigned, so one comparison covers everything outside 0 and 1.
        if (*l.latch > 1)
            return l.name + " = " + std::to_string(*l.latch);
    }
    return "";
}

std::string ModuleState::first_not_as_loaded() const
{
    for (const NamedFlag& f : flags) {
        if (*f.flag != 0)
            return f.name + " = " + std::to_string(*f.flag);
    }
    for (const NamedLatch& l : latches) {
        if (*l.latch != 0)
            return l.name + " = " + std::to_string(*l.latch);
    }
    for (const NamedRecord& r : records) {
        // Bytes are compared rather than a number, so a stored negative zero also counts as a
        // value.
        for (unsigned char byte : r.record->value) {
            if (byte != 0)
                return r.name + " holds a value";
        }
    }
    return "";
}

bool library_is_mapped(const std::string& path)
{
    // RTLD_NOLOAD gives a handle only if the library is already loaded, but that handle adds a
    // reference. Without the dlclose below, the check itself would keep the library mapped.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

}  // namespace vindrel::test
