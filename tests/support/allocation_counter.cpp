/*
 * Allocation calls go through count_allocation, which adds one while the flag is up, and then on
 * to glibc's __libc_ functions; freeing calls are passed on uncounted. operator new goes straight
 * to __libc_malloc rather than through malloc, so one new counts once.
 */
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace vindrel::test {

// Both have constant initialisers, so a malloc made before dynamic initialisation already finds
// them set.
bool counting_allocations = false;
long long allocations_counted = 0;

namespace {

void count_allocation()
{
    if (counting_allocations)
        ++allocations_counted;
}

}  // namespace

bool allocation_counter_counts()
{
    const bool was = counting_allocations;
    const long long before = allocations_counted;
    counting_allocations = true;
    // Through volatile pointers, so the compiler cannot leave the pairs out.
    void* volatile block = std::malloc(16);
    std::free(block);
    int* volatile number = new int(1);
    delete number;
    // One for malloc and one for operator new: starting from 5, the total must be 7. The total and
    // flag are then put back, so the probe leaves no trace in the caller's count.
    const bool counts = allocations_counted == before + 2;
    allocations_counted = before;
    counting_allocations = was;
    return counts;
}

}  // namespace vindrel::test

extern "C" void* malloc(std::size_t size)
{
    vindrel::test::count_allocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    vindrel::test::count_allocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size)
{
    vindrel::test::count_allocation();
    return __libc_realloc(block, size);
}
extern "C" void free(void* block)
{
    __libc_free(block);
}
void* operator new(std::size_t size)
{
    vindrel::test::count_allocation();
    // malloc may return null for size 0, which would be mistaken here for failure.
    if (void* block = __libc_malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    __libc_free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    __libc_free(block);
}
