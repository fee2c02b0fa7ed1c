#include "host/parse/platform_text.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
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

// A stream's text for a console, written as UTF-16 (WriteConsoleW), so that
// every name shows whatever the console's code page: the C runtime's own
// writes take the bytes in the ANSI code page. Whole lines go out as they
// end, the rest at each flush; a UTF-8 sequence cut by a flush waits for its
// end. For as long as it lives it is the stream's buffer, and it flushes and
// gives the stream its own back at exit.
class ConsoleText : public std::streambuf {
public:
    ConsoleText(std::ostream& stream, HANDLE console) : stream_(stream), console_(console)
    {
        own_ = stream_.rdbuf(this);
    }
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;
    ~ConsoleText() override
    {
        write_whole();
        stream_.rdbuf(own_);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        if (c == '\n')
            write_whole();
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        const std::string_view added(text, static_cast<std::size_t>(count));
        pending_ += added;
        if (added.find('\n') != std::string_view::npos)
            write_whole();
        return count;
    }

    int sync() override
    {
        write_whole();
        return 0;
    }

private:
    void write_whole()
    {
        // Up to the last byte that does not leave a sequence unfinished.
        std::size_t end = pending_.size();
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue;  // a continuation byte: look further back for its lead
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back)
                end = pending_.size() - back;
            break;
        }
        const std::wstring wide = wide_from_utf8(std::string_view(pending_).substr(0, end));
        DWORD written = 0;
        if (!wide.empty())
            WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        pending_.erase(0, end);
    }

    std::ostream& stream_;
    HANDLE console_;
    std::streambuf* own_ = nullptr;
    std::string pending_;
};

// A console behind the standard handle, or null.
HANDLE console_of(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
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
    // Made once, and gone at exit before the streams' last flush.
    if (const HANDLE console = console_of(STD_OUTPUT_HANDLE)) {
        static ConsoleText out(std::cout, console);
    }
    if (const HANDLE console = console_of(STD_ERROR_HANDLE)) {
        static ConsoleText err(std::cerr, console);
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
