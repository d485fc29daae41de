// SPDX-License-Identifier: MIT
// Files that the process holds until it puts them in place or removes them: locked from the moment their name
// appears, never made over an existing file, removed when their object ends unless moved away; a leftover that
// no one holds is told apart from a file under way.
#include "FileLock.h"
#include "HeldFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using kesto::engine::HeldFile;

// Gives the errno value with which making a HeldFile at the path fails, or 0 when it succeeds.
// Only std::system_error is translated; another exception would reach the test itself.
int ErrorOf(const std::string& path) {
    try {
        // The object ends with the try block, so after a success the file it made is already gone
        // when 0 is returned.
        const HeldFile file(path);
    } catch (const std::system_error& failure) {
        return failure.code().value();
    }
    return 0;
}

TEST(HeldFileTest, IsLockedWhileItLivesAndGoesWithIt) {
    const fakes::TempDir dir;
    {
        const HeldFile file(dir / ".a.asc");
        EXPECT_TRUE(std::filesystem::is_regular_file(file.Path()));
        EXPECT_TRUE(fakes::Locked(file.Path()));
        // The question comes from the process that holds the file, and the answer must still be
        // that someone holds it.
        EXPECT_FALSE(kesto::engine::RemoveIfUnheld(file.Path()));
        // The refused second object must leave the first one's file and lock alone: a failed
        // construction owns nothing that it could remove.
        EXPECT_EQ(ErrorOf(file.Path()), EEXIST);
        // POSIX record locks taken with fcntl vanish as soon as the process closes any descriptor
        // of the file, so a write through the name would end such a lock. The check that follows
        // asks for one that outlasts other openings.
        fakes::WriteFile(file.Path(), "written through its name");
        EXPECT_TRUE(fakes::Locked(file.Path())) << "the lock belongs to the file, not to its writers";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / ".a.asc"));
    fakes::WriteFile(dir / "user.asc", "a user's");
    EXPECT_EQ(ErrorOf(dir / "user.asc"), EEXIST);
    EXPECT_EQ(fakes::ReadFile(dir / "user.asc"), "a user's");
    // A missing folder is reported as ENOENT and not created on the way.
    EXPECT_EQ(ErrorOf(dir / "missing/b.asc"), ENOENT);
}

TEST(HeldFileTest, AMovedFileStaysAndSoDoesANewFileAtItsFormerName) {
    const fakes::TempDir dir;
    {
        HeldFile file(dir / ".a.asc");
        ASSERT_EQ(::rename(file.Path().c_str(), (dir / "a.asc").c_str()), 0);
        // Comes after the rename has succeeded. From here on the object no longer answers for its
        // former name; without this call the end of the block would delete the file that another
        // writer makes there next.
        file.Moved();
        fakes::WriteFile(dir / ".a.asc", "another's");
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "a.asc"));
    EXPECT_EQ(fakes::ReadFile(dir / ".a.asc"), "another's");
}

// A second name of an earlier file keeps its data while a new file replaces it, and goes with its object.
TEST(HeldFileTest, ALinkKeepsAReplacedFileUntilItEnds) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "a.asc", "the earlier grid");
    fakes::WriteFile(dir / "new", "the new grid");
    {
        const HeldFile link = HeldFile::LinkTo(dir / "a.asc", dir / ".a.link.asc");
        EXPECT_TRUE(fakes::Locked(link.Path()));
        // The rename only gives the name a.asc to the new file. The earlier file's data lives on
        // as long as a name or an open descriptor refers to it, here through the link, which
        // therefore still reads the earlier grid.
        ASSERT_EQ(::rename((dir / "new").c_str(), (dir / "a.asc").c_str()), 0);
        EXPECT_EQ(fakes::ReadFile(link.Path()), "the earlier grid");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / ".a.link.asc"));
    EXPECT_EQ(fakes::ReadFile(dir / "a.asc"), "the new grid");
    std::filesystem::create_directory(dir / "folder");
    // Neither source can be linked: one does not exist and the other is a directory. The check
    // after the loop shows that a failed LinkTo leaves no name behind.
    for (const std::string& existing : {dir / "missing", dir / "folder"}) {
        EXPECT_THROW(HeldFile::LinkTo(existing, dir / ".x.asc"), std::system_error) << existing;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / ".x.asc"));
}

TEST(HeldFileTest, OnlyARegularFileThatNoOneHoldsIsRemovedAsALeftover) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "left.asc", "left by a killed export");
    fakes::WriteFile(dir / "target", "behind a link");
    // The target is a regular file that no one holds, so a check that followed the link would take
    // link.asc for a leftover. The link has to be judged as itself, and both it and its target
    // stay.
    std::filesystem::create_symlink(dir / "target", dir / "link.asc");
    std::filesystem::create_directory(dir / "folder.asc");
    // Lives to the end of the test, so held.asc stays locked throughout the loop.
    const HeldFile held(dir / "held.asc");
    const struct {
        std::string path;
        bool removed;
    } cases[] = {{dir / "left.asc", true},
                 {dir / "held.asc", false},
                 {dir / "link.asc", false},
                 {dir / "folder.asc", false},
                 {dir / "none.asc", false}};
    for (const auto& each : cases) {
        EXPECT_EQ(kesto::engine::RemoveIfUnheld(each.path), each.removed) << each.path;
        // A path where nothing exists gives false just like a refused one, but there is nothing
        // that could stay.
        const bool stays = !each.removed && each.path != dir / "none.asc";
        // symlink_status looks at the link itself, whereas a plain exists would follow it and
        // report on the target.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(each.path)), stays) << each.path;
    }
    EXPECT_EQ(fakes::ReadFile(dir / "target"), "behind a link");
}

TEST(HeldFileTest, AKeptFileStaysHeldUntilReleased) {
    const fakes::TempDir dir;
    // The argument is a temporary that is gone after this statement, so the file and its lock
    // survive only because ownership passed to the engine's store of kept files.
    kesto::engine::KeepHeldFile(HeldFile(dir / ".copy.tif"));
    EXPECT_TRUE(fakes::Locked(dir / ".copy.tif"));
    // Releasing a name that was never kept does nothing and leaves the other kept files held.
    kesto::engine::ReleaseHeldFile(dir / ".other.tif");
    EXPECT_TRUE(fakes::Locked(dir / ".copy.tif"));
    kesto::engine::ReleaseHeldFile(dir / ".copy.tif");
    EXPECT_FALSE(std::filesystem::exists(dir / ".copy.tif"));
}

// What a signal handler does before it ends the process: every held file's name goes, nothing else.
TEST(HeldFileTest, RemoveHeldFilesRemovesTheNamesOfEveryLivingHeldFile) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "a.asc", "the earlier grid");
    // Growing the vector relocates the objects it holds, so RemoveHeldFiles must still find each
    // name after its object has changed address.
    std::vector<HeldFile> held;
    for (const char* name : {".a.1.asc", ".a.1.prj", ".b.tif"}) {
        held.emplace_back(dir / name);
    }
    // The link shares its data with a.asc, yet only the link's name may go.
    held.push_back(HeldFile::LinkTo(dir / "a.asc", dir / ".a.2.asc"));
    HeldFile moved(dir / ".c.asc");
    ASSERT_EQ(::rename(moved.Path().c_str(), (dir / "c.asc").c_str()), 0);
    moved.Moved();

    // The objects are still alive here, so their destructors run later, when the names are already
    // gone.
    kesto::engine::RemoveHeldFiles();

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no specified order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.asc", "c.asc"}));
    EXPECT_EQ(fakes::ReadFile(dir / "a.asc"), "the earlier grid");
}

}  // namespace
