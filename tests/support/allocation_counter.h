// Every malloc, calloc, realloc and operator new in the process, counted while
// `counting_allocations` is true. allocation_counter.cpp replaces those entry
// points, so link it only into a program of its own, and never under the
// sanitizers, whose runtime owns them.
#pragma once

namespace vindrel::test {

extern bool counting_allocations;
extern long long allocations_counted;

// True when the counter sees an allocation made while it counts: a program
// checks this first, so a count of 0 means something.
bool allocation_counter_counts();

}  // namespace vindrel::test
