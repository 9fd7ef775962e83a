#include <cstdlib>
#include <filesystem>

namespace
{
/** The plug-in writes its INIT preset and settings under $XDG_DATA_HOME at start-up: these tests give
    it a fresh folder of their own, set before main() runs and before any instance is created. */
struct TemporaryDataHome
{
    std::filesystem::path folder;

    TemporaryDataHome()
    {
        char pattern[] = "/tmp/vandrelith-host-tests-XXXXXX";
        if (const auto* made = ::mkdtemp (pattern))
        {
            folder = made;
            ::setenv ("XDG_DATA_HOME", made, 1);
        }
        else
        {
            std::abort();
        }
    }

    ~TemporaryDataHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
};

const TemporaryDataHome temporaryDataHome;
} // namespace
