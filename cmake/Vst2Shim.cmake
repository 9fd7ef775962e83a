# The VST2 interface comes from Debian's fst headers through a small generated shim folder.
# fst declares VstSpeakerArrangement's speakers as a flexible array, while the JUCE wrapper and hosts
# size the struct as if eight speakers were embedded; the shim embeds eight so that sizeof matches.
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
/* Eight embedded speakers followed by the flexible tail, as hosts expect. */
#define speakers speakers[8]; t_fstSpeakerProperties speakersTail
#include "fst.h"
#undef speakers
]=])
file(WRITE "${VANDRELITH_VST2_SHIM}/pluginterfaces/vst2.x/aeffect.h" "${_shimBody}")
file(WRITE "${VANDRELITH_VST2_SHIM}/pluginterfaces/vst2.x/aeffectx.h" "${_shimBody}")
juce_set_vst2_sdk_path("${VANDRELITH_VST2_SHIM}")
include_directories(SYSTEM "${VANDRELITH_FST_DIR}")
