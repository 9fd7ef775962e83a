# The VST2 interface comes from Debian's fst headers through a small generated shim folder.
# - fst declares VstSpeakerArrangement's speakers as a flexible array, while the JUCE wrapper and hosts
#   size the struct as if eight speakers were embedded; the shim embeds eight so that sizeof matches.
# - fst leaves a few opcodes without their protocol numbers (it gives them placeholder values); the
#   shim supplies the numbers hosts send, so host bypass, tail size and latency changes reach us.
set(VANDRELITH_FST_DIR /usr/include/pluginterfaces/fst)
if(NOT EXISTS "${VANDRELITH_FST_DIR}/fst.h")
    message(FATAL_ERROR "fst.h not found in ${VANDRELITH_FST_DIR}: install Debian's fst-dev")
endif()

set(VANDRELITH_VST2_SHIM "${CMAKE_BINARY_DIR}/vst2shim")
set(_shimBody [=[
#pragma once
#ifndef FST2VST
 #define FST2VST 1
#endif

#define speakers speakers[8]; t_fstSpeakerProperties speakersTail
#define effSetBypass                 fstPlaceholder_effSetBypass
#define effGetTailSize               fstPlaceholder_effGetTailSize
#define effKeysRequired              fstPlaceholder_effKeysRequired
#define effGetNumMidiInputChannels   fstPlaceholder_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels  fstPlaceholder_effGetNumMidiOutputChannels
#define audioMasterIOChanged         fstPlaceholder_audioMasterIOChanged
#define audioMasterUpdateDisplay     fstPlaceholder_audioMasterUpdateDisplay
#define audioMasterVendorSpecific    fstPlaceholder_audioMasterVendorSpecific
#include "fst.h"
#undef speakers
#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef audioMasterIOChanged
#undef audioMasterUpdateDisplay
#undef audioMasterVendorSpecific

static constexpr t_fstPluginOpcode effSetBypass = (t_fstPluginOpcode) 44;
static constexpr t_fstPluginOpcode effGetTailSize = (t_fstPluginOpcode) 52;
static constexpr t_fstPluginOpcode effKeysRequired = (t_fstPluginOpcode) 57;
static constexpr t_fstPluginOpcode effGetNumMidiInputChannels = (t_fstPluginOpcode) 78;
static constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = (t_fstPluginOpcode) 79;
static constexpr t_fstHostOpcode audioMasterIOChanged = (t_fstHostOpcode) 13;
static constexpr t_fstHostOpcode audioMasterVendorSpecific = (t_fstHostOpcode) 35;
static constexpr t_fstHostOpcode audioMasterUpdateDisplay = (t_fstHostOpcode) 42;
]=])
file(WRITE "${VANDRELITH_VST2_SHIM}/pluginterfaces/vst2.x/aeffect.h" "${_shimBody}")
file(WRITE "${VANDRELITH_VST2_SHIM}/pluginterfaces/vst2.x/aeffectx.h" "#pragma once\n#include \"aeffect.h\"\n")
juce_set_vst2_sdk_path("${VANDRELITH_VST2_SHIM}")
include_directories(SYSTEM "${VANDRELITH_FST_DIR}")
# fst.h has #warning notes for its own developers, which no pragma silences in C++ before GCC 13:
# programs that include the shim leave out that kind of warning.
set(VANDRELITH_VST2_SHIM_OPTIONS -Wno-cpp)
