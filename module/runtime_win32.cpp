// The C library functions that the module's compiled code calls: copies, fills
// and one string length. The Windows module links no C runtime, so that loading it
// runs nothing and imports nothing of one; these are its own. Built with loop
// pattern recognition off, or the compiler would turn each loop back into a
// call to itself.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i];
    return destination;
}

void* memset(void* destination, int value, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i)
        to[i] = static_cast<unsigned char>(value);
    return destination;
}

std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

}  // extern "C"
