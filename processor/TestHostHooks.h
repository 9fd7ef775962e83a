#pragma once

// Plain C, so that a test host that links none of our code can fill it in.
extern "C"
{
/** What a test host answers in place of the system: the browser's file dialogs and the web links the
    editor opens. Every call arrives on the plug-in's message thread. */
struct VandrelithTestHostHooks
{
    /** A file dialog opened with this title and file patterns ("*.png;*.jpg"), `saving` 1 for a save
        dialog: the UTF-8 absolute path of the file chosen, or null to cancel. The text need only stay
        valid until the call returns. */
    const char* (*chooseFile) (void* context, const char* title, const char* patterns, int saving);
    /** A web link the editor would have opened in the system's web browser. */
    void (*openLink) (void* context, const char* url);
    void* context;
};

/** A test host installs its hooks through the dispatcher, the plug-in's one way in besides its entry
    points: effVendorSpecific with this index and value, and the hooks as its pointer. The call
    answers 1 when they were taken. */
enum
{
    vandrelithTestHostHooksIndex = 0x5a6f7276, // "Zorv"
    vandrelithTestHostHooksValue = 0x486f6f6b  // "Hook"
};

/** Installs the hooks (copied) for the whole process; null, or a null function, gives that job back
    to the system. Call it on the plug-in's message thread while no editor is open. */
void vandrelithInstallTestHostHooks (const VandrelithTestHostHooks* hooks);
}
