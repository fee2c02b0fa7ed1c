// Calls Vindrel.gau's library entry the way Windows does, for every reason,
// and prints what it returned. Process attach and detach are LoadLibrary's
// and FreeLibrary's own calls, thread attach and detach the loader's for a
// real thread; each reason is also called directly through the image's entry
// point, to print its result. The module's place and this process's id come
// first, for a check that reads Wine's relay log of the same run.
#include <windows.h>

#include <cstdio>

namespace {

using DllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

DWORD WINAPI idle_thread(LPVOID)
{
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: entry_check.exe MODULE\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    std::printf("process_attach=%s\n", module != nullptr ? "TRUE" : "FALSE");
    if (module == nullptr)
        return 1;

    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto entry =
        reinterpret_cast<DllEntry>(reinterpret_cast<ULONG_PTR>(base) + nt->OptionalHeader.AddressOfEntryPoint);
    std::printf("module=%08lx size=%08lx pid=%04lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(base)),
                static_cast<unsigned long>(nt->OptionalHeader.SizeOfImage),
                static_cast<unsigned long>(GetCurrentProcessId()));

    HANDLE thread = CreateThread(nullptr, 0, idle_thread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    std::printf("thread_attach=%s\n", entry(module, DLL_THREAD_ATTACH, nullptr) ? "TRUE" : "FALSE");
    std::printf("thread_detach=%s\n", entry(module, DLL_THREAD_DETACH, nullptr) ? "TRUE" : "FALSE");
    std::printf("process_detach=%s\n", entry(module, DLL_PROCESS_DETACH, nullptr) ? "TRUE" : "FALSE");
    std::printf("unloaded=%s\n", FreeLibrary(module) ? "TRUE" : "FALSE");
    return 0;
}
