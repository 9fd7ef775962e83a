#pragma once

/** --archive-cancel=PRESETS: a pack of PRESETS presets (3,000 is the case to look at) and a 60 MB
    picture exported to an archive and that archive imported into another library, each on the
    library's thread as the browser runs them; then a pack of 120,002 entries deleted. Each task runs
    whole once, then is stopped at several points of its work. Prints how long the whole task took,
    the longest stretch in which its progress did not move, how long each stop took from Cancel to
    the task's report that it is over, and whether a stopped task left anything behind. */
int runArchiveCancelTable (int presets);
