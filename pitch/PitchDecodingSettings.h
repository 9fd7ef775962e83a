#pragma once

/** The decoding settings the tracker hands to the model pitch source once per block. */
struct PitchDecodingSettings
{
    bool viterbiOn = true;
    int smoothingLength = 10;   // 0..50 frames; below 2 the moving average is off
    int confirmationCount = 3;  // 0..10 frames
    bool chromaticSnap = false;
    bool octaveGuardOn = true;  // turning it off also clears the guard's pending jump
    float silenceGate = 1.0e-4f; // linear peak deviation below which a model window counts as silence
};
