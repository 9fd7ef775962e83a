#include "AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The real-time checks are only as good as what the counter sees: the framework allocates through
// malloc and locks through pthread mutexes, not through operator new.
TEST (AllocationCounter, seesFrameworkAllocationsAndLocks)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer runtime owns malloc and the mutex calls";
   #else
    juce::CriticalSection lock;
    juce::Array<int> array;
    std::size_t allocations = 0, locks = 0;
    {
        ScopedAllocationCounter counter;
        array.add (1); // the framework's containers allocate with malloc
        {
            const juce::ScopedLock held (lock);
        }
        allocations = counter.count();
        locks = counter.lockCount();
    }

    EXPECT_EQ (array.size(), 1);
    EXPECT_GE (allocations, 1u);
    EXPECT_EQ (locks, 1u);
   #endif
}
