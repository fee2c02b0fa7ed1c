#include "host/parse/platform_text.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vindrel::host {

#if defined(_WIN32)

namespace {

std::string utf8_from_wide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::wstring wide_from_utf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int characters = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(characters), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), characters);
    return wide;
}

UINT console_output_code_page = 0;  // to give back at exit; 0 while unchanged

void restore_console_code_page()
{
    SetConsoleOutputCP(console_output_code_page);
}

bool is_console(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::vector<std::string> program_arguments(int, char**)
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return args;
}

std::filesystem::path path_from_utf8(std::string_view text)
{
    return std::filesystem::path(wide_from_utf8(text));
}

std::string utf8_of(const std::filesystem::path& path)
{
    return utf8_from_wide(path.native());
}

std::filesystem::path program_folder()
{
    // Long enough for any path Windows gives, with its \\?\ prefix.
    std::wstring file(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0 || length >= file.size())
        return ".";
    file.resize(length);
    return std::filesystem::path(file).parent_path();
}

void set_up_standard_streams()
{
    if (console_output_code_page == 0 && (is_console(STD_OUTPUT_HANDLE) || is_console(STD_ERROR_HANDLE)) &&
        GetConsoleOutputCP() != CP_UTF8) {
        console_output_code_page = GetConsoleOutputCP();
        if (SetConsoleOutputCP(CP_UTF8))
            std::atexit(restore_console_code_page);
    }
}

void write_stdout_as_data()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

#else

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path path_from_utf8(std::string_view text)
{
    return std::filesystem::path(text);
}

std::string utf8_of(const std::filesystem::path& path)
{
    return path.native();
}

std::filesystem::path program_folder()
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed || self.empty() ? std::filesystem::path(".") : self.parent_path();
}

void set_up_standard_streams() {}

void write_stdout_as_data() {}

#endif

}  // namespace vindrel::host
