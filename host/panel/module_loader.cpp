/*
 * Loads a module library and gathers what the host needs from it: the handle, the exported Linkage
 * and ImportTable records, and a way to hear its sounds. Each sound ends in record_sound, which
 * passes it to one process-wide recorder. On Windows the calls get there through a patched import
 * slot, elsewhere through the PlaySoundA this program exports. An optional step on Windows
 * occupies the module's preferred range before the load. A load that fails midway gives back the
 * library through the LoadedModule destructor.
 */
#include "host/panel/module_loader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "host/parse/ascii.h"
#include "host/parse/bytes.h"
#include "host/parse/files.h"
#include "host/parse/platform_text.h"

#if defined(_WIN32)
#include <windows.h>

#include "host/pe/pe_image.h"
#else
#include <dlfcn.h>
#endif

namespace vindrel::host {

namespace {

// Shared by the whole process: a PlaySoundA call does not say which LoadedModule it came from, so
// a later recorder replaces the earlier one.
SoundRecorder sound_recorder = nullptr;

void record_sound(const char* sound, std::uint32_t flags)
{
    // With no recorder set the sound is dropped, and the module is still told that it played.
    if (sound_recorder != nullptr)
        sound_recorder(sound, flags);
}

#if defined(_WIN32)

// The module jumps here through its import slot, so the parameters and the WINAPI convention must
// match PlaySoundA exactly; a mismatch would corrupt the stack on 32-bit Windows.
BOOL WINAPI recording_play_sound(LPCSTR sound, HMODULE, DWORD flags)
{
    record_sound(sound, flags);
    return TRUE;
}

// Rewrites the module's import-address slot for winmm.dll!PlaySoundA so its
// clicks reach the recorder instead of the speakers.
bool redirect_play_sound(HMODULE module, std::string& error)
{
    // A module handle is the address the image is mapped at, so each offset in the headers becomes
    // a pointer by adding it to this base.
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        error = "the module imports nothing, so its sounds cannot be recorded";
        return false;
    }
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name != 0;
         ++import) {
        // Import tables spell library names in any case, so WINMM.dll must match too; function
        // names are case-sensitive and are compared exactly below.
        if (!same_in_any_case(reinterpret_cast<const char*>(base + import->Name), "winmm.dll"))
            continue;
        // Two parallel arrays: the first still holds the imported names, while the loader has
        // overwritten the second with resolved addresses. The index found in one is the slot to
        // patch in the other.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal holds a number instead of the offset of a name, so following it
            // would read a wild address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "PlaySoundA") != 0)
                continue;
            DWORD old_protection = 0;
            // The import table may be mapped read-only, and writing the slot without this would
            // fault.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old_protection)) {
                error = "cannot write the module's import of PlaySoundA";
                return false;
            }
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&recording_play_sound);
            // Puts the page's protection back. The last argument may not be null, so the old
            // value's variable is reused to receive the result.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old_protection, &old_protection);
            return true;
        }
    }
    error = "the module does not import winmm.dll!PlaySoundA";
    return false;
}

// Reserves the address range the module prefers, once per process, so no
// later load of it can take that range, and gives that preferred base.
std::optional<std::uint32_t> reserve_preferred_range(const std::string& path, std::string& error)
{
    std::string why;
    const auto image = pe::Image::load(path_from_utf8(path), why);
    if (!image) {
        error = "cannot read the module's headers to relocate it: " + why;
        return std::nullopt;
    }
    // A PE32 image's base is a 32-bit address.
    const auto base = static_cast<std::uint32_t>(image->image_base());
    static std::vector<std::uint32_t> reserved;
    // A base reserved earlier is still held, since nothing here releases it; a second VirtualAlloc
    // on it would simply fail.
    if (std::find(reserved.begin(), reserved.end(), base) != reserved.end())
        return base;
    // Reserving takes addresses but commits no memory, which is enough to keep the loader out of
    // the range.
    void* at = VirtualAlloc(reinterpret_cast<void*>(static_cast<ULONG_PTR>(base)), image->size_of_image(), MEM_RESERVE,
                            PAGE_NOACCESS);
    // Null: something else holds the range already, which moves the module all the same.
    if (at != nullptr)
        reserved.push_back(base);
    return base;
}

#endif

}  // namespace

void set_sound_recorder(SoundRecorder recorder)
{
    sound_recorder = recorder;
}

std::string default_module_path()
{
#if defined(_WIN32)
    return utf8_of(program_folder() / "Vindrel.gau");
#else
    return utf8_of(program_folder() / "Vindrel.so");
#endif
}

std::unique_ptr<LoadedModule> LoadedModule::load(const std::string& path, std::string& error,
                                                 const LoadOptions& options)
{
    // Owned from the start, so every early return below runs the destructor.
    std::unique_ptr<LoadedModule> module(new LoadedModule);
    module->path_ = path;
#if defined(_WIN32)
    std::optional<std::uint32_t> preferred_base;
    if (options.relocate) {
        preferred_base = reserve_preferred_range(path, error);
        if (!preferred_base)
            return nullptr;
    }
    HMODULE handle = LoadLibraryW(path_from_utf8(path).c_str());
    if (handle == nullptr) {
        error = "cannot load module " + path + " (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    // Stored before the checks that follow, so that a failure in them still unloads the library.
    module->handle_ = handle;
    // The loader rewrites the mapped header's ImageBase, so the file's is the preferred one.
    if (preferred_base && reinterpret_cast<ULONG_PTR>(handle) == *preferred_base) {
        error = "module " + path + " was loaded at its preferred base although that was reserved";
        return nullptr;
    }
    module->linkage_ = reinterpret_cast<const ModuleLinkage*>(GetProcAddress(handle, "Linkage"));
    module->imports_ = reinterpret_cast<ModuleImports*>(GetProcAddress(handle, "ImportTable"));
#else
    if (options.relocate) {
        error = "relocating a module is for the Windows host: a Linux module is position-independent";
        return nullptr;
    }
    // A PE file: dlopen would only say "invalid ELF header".
    if (file_starts_with(path, pe_image_mark)) {
        error = path + " is a Windows module, and this host loads the Linux build (Vindrel.so): run the Windows "
                       "host under Wine (tools/wine-host.sh), or give the file as --resources to draw its bitmaps";
        return nullptr;
    }
    // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead of a
    // later call; RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message once read, so it is called once and the result kept.
        const char* reason = dlerror();
        error = "cannot load module " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return nullptr;
    }
    module->handle_ = handle;
    module->linkage_ = static_cast<const ModuleLinkage*>(dlsym(handle, "Linkage"));
    module->imports_ = static_cast<ModuleImports*>(dlsym(handle, "ImportTable"));
#endif
    // linkage() and imports() dereference these without a check, so a module lacking either is
    // refused.
    if (module->linkage_ == nullptr || module->imports_ == nullptr) {
        error = "module " + path + " does not export Linkage and ImportTable";
        return nullptr;
    }
#if defined(_WIN32)
    // Done before the caller gets the module, and so before its module_init can run and play
    // anything.
    if (!redirect_play_sound(handle, error))
        return nullptr;
#endif
    return module;
}

std::unique_ptr<LoadedModule> LoadedModule::linked(const ModuleLinkage& linkage, ModuleImports& imports)
{
    // handle_ stays null, so the destructor unloads nothing. Both records remain the caller's and
    // must outlive this object.
    std::unique_ptr<LoadedModule> module(new LoadedModule);
    module->linkage_ = &linkage;
    module->imports_ = &imports;
    module->path_ = "(linked)";
    return module;
}

// Unloading unmaps the records too, so references from linkage() and imports() to a loaded module
// end here.
LoadedModule::~LoadedModule()
{
    if (handle_ == nullptr)
        return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

}  // namespace vindrel::host

#if !defined(_WIN32)
// The Linux module imports PlaySoundA from the program that loads it.
extern "C" __attribute__((visibility("default"))) int PlaySoundA(const char* sound, void*, std::uint32_t flags)
{
    vindrel::host::record_sound(sound, flags);
    return 1;
}
#endif
