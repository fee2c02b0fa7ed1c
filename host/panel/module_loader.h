// Loads a Vindrel module file the way the simulator does: the library itself,
// then its two exported records. On Windows it also points the module's
// PlaySoundA import at the host's recorder, leaving the file unchanged.
#pragma once

#include <memory>
#include <string>

#include "module/host_contract.h"

namespace vindrel::host {

struct LoadOptions {
    // Windows: reserve the range at the module's preferred base first, so that
    // the loader must move it elsewhere and apply its base relocations, as it
    // does in a simulator whose panel loads dozens of gauge files. The load
    // fails if the module still lands at its preferred base.
    bool relocate = false;
};

class LoadedModule {
public:
    // Loads the module at `path`; on failure returns null and says why in `error`.
    static std::unique_ptr<LoadedModule> load(const std::string& path, std::string& error,
                                              const LoadOptions& options = {});

    // A module linked into this program (white-box tests): its records, no file.
    static std::unique_ptr<LoadedModule> linked(const ModuleLinkage& linkage, ModuleImports& imports);

    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule();

    const ModuleLinkage& linkage() const { return *linkage_; }
    ModuleImports& imports() const { return *imports_; }
    const std::string& path() const { return path_; }

private:
    LoadedModule() = default;

    void* handle_ = nullptr;
    const ModuleLinkage* linkage_ = nullptr;
    ModuleImports* imports_ = nullptr;
    std::string path_;
};

// The module file built beside the running host: Vindrel.gau on Windows, the
// Linux build's Vindrel.so elsewhere.
std::string default_module_path();

// Receives every sound the module starts.
using SoundRecorder = void (*)(const char* sound, std::uint32_t flags);
void set_sound_recorder(SoundRecorder recorder);

}  // namespace vindrel::host
