#pragma once

namespace vandrelith
{
/** In the stand-alone application: opens the framework's audio and MIDI device selector of the
    application's player. True when it opened; false in a plug-in, where the host owns the devices. */
bool openStandaloneAudioSettings();

/** Closes the selectors opened above that are still open. The framework leaves an open one to the
    modal manager, which deletes it at the very end of the process, after the player it shows; the
    editor calls this as it goes, just before the application's window deletes the player. */
void closeStandaloneAudioSettings();
} // namespace vandrelith
