/*
 * Checks what the plug-in tells a host about itself and which channel layouts it takes. The
 * identity tests read the effect structure's fields and dispatcher answers side by side. The bus
 * tests ask for the current speaker arrangement, then propose layouts built by a small helper and
 * compare the plug-in's answer with the expected one.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (PluginIdentity, answersAsTheVandrelithEffect)
{
    VstHost host (pluginPath());
    auto& effect = host.plugin();

    EXPECT_EQ (host.dispatchString (effGetEffectName), "Vandrelith");
    EXPECT_EQ (host.dispatchString (effGetVendorString), "ZORV Audio");
    EXPECT_EQ (host.dispatchString (effGetProductString), "Vandrelith");
    EXPECT_EQ (host.dispatch (effGetVendorVersion), 0x10002);
    // Four characters packed into one integer, the first in the highest byte, giving 0x4B723477.
    // Hosts find a saved project's plug-in by this number, so changing it breaks existing
    // projects.
    EXPECT_EQ (effect.uniqueID, ('K' << 24) | ('r' << 16) | ('4' << 8) | 'w');
    EXPECT_EQ (host.dispatch (effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ (host.dispatch (effGetVstVersion), 2400);

    EXPECT_EQ (effect.numPrograms, 1);
    EXPECT_EQ (host.dispatchString (effGetProgramName), "Default");
    EXPECT_EQ (effect.numInputs, 2);
    EXPECT_EQ (effect.numOutputs, 2);
    // Must agree with the 80 rows, 0 to 79, of the table in ParameterSetTest.cpp.
    EXPECT_EQ (effect.numParams, 80);

    EXPECT_NE (effect.flags & effFlagsHasEditor, 0);
    EXPECT_NE (effect.flags & effFlagsProgramChunks, 0);
    EXPECT_NE (effect.flags & effFlagsCanReplacing, 0);
    // The plug-in accepts MIDI, as checked below, yet must present itself as an effect and not an
    // instrument.
    EXPECT_EQ (effect.flags & effFlagsIsSynth, 0);

    EXPECT_TRUE (host.canDo ("receiveVstMidiEvent"));
    EXPECT_TRUE (host.canDo ("receiveVstEvents"));
    EXPECT_FALSE (host.canDo ("sendVstMidiEvent"));
}

// The whole name is compared, so the plug-in's own "Output Bypass" passes and just an exact
// "Bypass" fails.
TEST (PluginIdentity, hasNoHostBypassParameterAmongItsParameters)
{
    VstHost host (pluginPath());
    for (int i = 0; i < host.numParameters(); ++i)
        EXPECT_NE (host.dispatchString (effGetParamName, i), "Bypass") << i;
}

namespace
{
struct Arrangement
{
    VstSpeakerArrangement value {};

    explicit Arrangement (int channels)
    {
        std::memset (&value, 0, sizeof (value));
        value.type = channels == 1 ? kSpeakerArrMono : (channels == 2 ? kSpeakerArrStereo : kSpeakerArrUserDefined);
        value.numChannels = channels;
        // Stops at 8 speakers, the room in the structure, though numChannels keeps the requested
        // count. Two channels give left, right; six give left and then five rights, under the
        // user-defined type.
        for (int i = 0; i < channels && i < 8; ++i)
            value.speakers[i].type = channels == 1 ? kSpeakerM : (i == 0 ? kSpeakerL : kSpeakerR);
    }
};
} // namespace

// The wrapper fills in as many speakers as the layout has: the arrangement must have room for them.
TEST (PluginBuses, reportsItsSpeakerArrangementWithoutOverrunningIt)
{
    static_assert (sizeof (VstSpeakerArrangement) >= 8 + 8 * sizeof (VstSpeakerProperties));

    VstHost host (pluginPath());
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;

    // The plug-in writes the addresses of its arrangements into these two pointers: the input's
    // travels in the integer argument, the output's in the pointer argument.
    ASSERT_EQ (host.dispatch (effGetSpeakerArrangement, 0, (intptr_t) &input, &output), 1);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (input->numChannels, 2);
    EXPECT_EQ (output->numChannels, 2);
    EXPECT_EQ (output->type, kSpeakerArrStereo);
}

TEST (PluginBuses, acceptsMatchingMonoAndStereoLayoutsOnly)
{
    struct Case { int inputs, outputs; bool accepted; };
    const Case cases[] = {
        { 2, 2, true },
        { 1, 1, true },
        { 1, 2, false },
        { 2, 1, false },
        { 6, 6, false },
    };

    // One instance takes the cases in turn, so each proposal meets the state the earlier ones
    // left.
    VstHost host (pluginPath());
    for (const auto& c : cases)
    {
        Arrangement in (c.inputs), out (c.outputs);
        const auto result = host.dispatch (effSetSpeakerArrangement, 0, (intptr_t) &in.value, &out.value);
        EXPECT_EQ (result != 0, c.accepted) << c.inputs << " in, " << c.outputs << " out";
    }
}
