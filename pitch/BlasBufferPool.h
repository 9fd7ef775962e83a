#pragma once

namespace crepe_blas
{
/** Whether the BLAS library's pool of packing buffers is safe to use from several threads at once.

    Debian's single-threaded OpenBLAS (0.3.21) hands its packing buffers out by a search that it
    does not lock: two threads that start a packed matrix product at the same moment can be given
    the same buffer and spoil each other's results. Each program links a private copy of the library
    whose two pool functions the linker leads through ours (--wrap, see CMakeLists.txt), which take a
    lock and call the library's own; a shared copy that a host loaded for itself is left as it is.
    That the lock is in place is checked once with a real product: true when it went through it, or
    when the library needs no help (a threaded build, or another CBLAS). Asks the library the first
    time (on a preparation thread, never on the audio thread); cheap afterwards. */
bool blasBufferPoolIsThreadSafe() noexcept;
} // namespace crepe_blas
