#pragma once

/** --library-table[=INSTANCES]: writes a large preset library (5,000 presets in 200 packs, with the
    factory pack's presets as their content, pack pictures and metadata) into the benchmark's own data
    root, then prints what a host meets with it: creating the first instance of the process and the
    further ones, each state restore, the longest message-thread stall while the first browser opens,
    and the resident memory with the browser open. Run it in a fresh process each time (the first
    instance is only first once); under an X display (xvfb-run -a) for the editor. */
int runLibraryAtScaleTable (int instances);
