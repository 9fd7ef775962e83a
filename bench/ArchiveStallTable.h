#pragma once

/** --archive-stalls[=PACKS]: the longest message-thread stall while the preset browser exports a
    large pack, imports PACKS archives of one pack each (700 by default), takes a 4096 x 4096
    arithmetic-coded progressive JPEG and a 16-bit interlaced 4096 x 4096 PNG as pack pictures, and
    deletes packs of 3,001 presets with a 60 MB picture, of 49,001 and of 120,002 entries; each
    beside the same work done by the library's synchronous call on the message thread, as the
    browser did it before. Under an X display (xvfb-run -a). */
int runArchiveStallTable (int packs);
