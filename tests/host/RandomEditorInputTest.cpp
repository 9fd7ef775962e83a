#include "HostTestSupport.h"
#include "RandomEditorSession.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

/** A session changes presets, packs and settings: the data root the other tests of this process share
    is kept aside and put back as it was, and the session's own files go to a folder of their own. */
struct SessionFolders
{
    fs::path dataRoot = std::getenv ("XDG_DATA_HOME");
    fs::path kept = dataRoot.string() + "-kept", work = dataRoot.string() + "-random-session";

    SessionFolders()
    {
        fs::create_directories (work);
        fs::copy (dataRoot, kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    ~SessionFolders()
    {
        std::error_code ignored;
        fs::remove_all (work, ignored);
        for (const auto& entry : fs::directory_iterator (dataRoot, ignored))
            fs::remove_all (entry.path(), ignored);
        fs::copy (kept, dataRoot, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
        fs::remove_all (kept, ignored);
    }
};
} // namespace

TEST (RandomEditorInput, aSeededSessionOverTheEditorItsPopupsAndTheBrowserEndsInAStateThatReadsBackByteIdentical)
{
#if defined(__SANITIZE_THREAD__)
    // Under the thread sanitizer the session takes many minutes on two cores; the race checks of its
    // parts (editor, browser, pictures, automation) run in their own tests.
    GTEST_SKIP() << "the random session runs in the plain and address-sanitizer builds";
#endif
    // A short run: longer ones, and other seeds, run from the bench (vandrelith_editor_fuzz).
    const SessionFolders folders;
    prepareRandomSessionLibrary (folders.dataRoot, VANDRELITH_FACTORY_PACK);

    RandomEditorSession session;
    session.seed = 2929;
    session.actions = test_support::sanitizerBuild ? 150 : 800;
    session.workFolder = folders.work;
    const auto report = session.run (pluginPath());

    std::string lastActions;
    for (const auto& action : report.lastActions)
        lastActions += "\n  " + action;
    EXPECT_EQ (report.actionsDone, session.actions);
    for (const auto& failure : report.failures)
        ADD_FAILURE() << failure << "\n(seed " << session.seed << ", " << report.actionsDone << " actions; the last:" << lastActions << ")";
}
