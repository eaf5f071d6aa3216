/*
 * Checks how MakeDumpPaths splits its argument: everything through the last slash becomes the
 * directory of both files, and a name after that slash replaces the main file's name only.
 */
#include "Tools/spoolex/DumpPaths.h"

#include <gtest/gtest.h>

TEST(DumpPaths, DirectoryUpToLastSlashAndOptionalMainName)
{
    struct Case {
        const char* dumpPath;
        const char* mainFile;
        const char* remoteFile;
    };
    // Quotes count as ordinary characters: in the last case the opening one stays in the remote
    // path and the closing one goes with the replaced name.
    const Case cases[] = {
        {"", "Tavrin.log", "TavrinRemote.log"},
        {"User/username/", "User/username/Tavrin.log", "User/username/TavrinRemote.log"},
        {"User/username/Logname", "User/username/Logname", "User/username/TavrinRemote.log"},
        {"/", "/Tavrin.log", "/TavrinRemote.log"},
        {"Logname.log", "Tavrin.log", "TavrinRemote.log"},
        {"a//b/c.txt", "a//b/c.txt", "a//b/TavrinRemote.log"},
        {"\"quoted dir/x y\"", "\"quoted dir/x y\"", "\"quoted dir/TavrinRemote.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dumpPath);
        const auto paths = HVX::Tools::Spoolex::MakeDumpPaths(c.dumpPath);
        EXPECT_EQ(paths.mainFile, c.mainFile);
        EXPECT_EQ(paths.remoteFile, c.remoteFile);
    }
}
