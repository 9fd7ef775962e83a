#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>

namespace vandrelith
{
/** Ends the plug-in's editors safely whichever way a host ends them, around the framework's VST2
    dispatcher:
    - effClose of an instance whose editor is open closes the editor first, the calling thread alone
      running the framework's messages until the instance is gone (as effEditClose has it: otherwise
      the framework's own message thread starts again while the editor's window is being deleted);
    - effEditClose or effClose from inside a call of the plug-in's own that runs editor code (an idle
      call whose click starts a gesture the host hears of, a size the editor asks for) takes the
      editor's window out of the host's at once, and deletes the editor, or the instance, once the
      outermost such call of that thread returns, when no code of the editor is running any more. An
      effEditOpen of the instance meanwhile opens its new editor then.
    Calls that work on an editor make their thread the framework's message thread, as idle calls do.
    The audio thread's calls pass straight through. */
namespace EditorClosing
{
    /** Has `next` (the dispatcher beneath) answer the call, and the editors end as above. */
    intptr_t dispatch (AEffectDispatcherProc next, AEffect*, int opcode, int index, intptr_t value, void* ptr, float opt);
} // namespace EditorClosing
} // namespace vandrelith
