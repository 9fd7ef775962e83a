#pragma once

namespace vandrelith
{
/** In the stand-alone application: opens the framework's audio and MIDI device selector of the
    application's player. True when it opened; false in a plug-in, where the host owns the devices. */
bool openStandaloneAudioSettings();
} // namespace vandrelith
