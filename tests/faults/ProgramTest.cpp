// SPDX-License-Identifier: MIT
// The same faults through the gridexport program, on a source large enough that the engine reads it in several
// bands of its own choosing: the program fails with status 1, names the failure and keeps neither the grid file
// nor the projection file that the failed export wrote.
#include "FaultFixture.h"
#include "HiddenNameIn.h"
#include "Rasters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace faults {
namespace {

class Program : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(Names(sources.path()), std::set<std::string>{"grid.tif"});
        EXPECT_EQ(fakes::ReadFile(source), before);
    }

    void Write(const GeoTiffSpec& spec) {
        WriteGeoTiff(source, spec);
        before = fakes::ReadFile(source);
    }

    fakes::TempDir sources;
    fakes::TempDir out;
    std::string source = sources / "grid.tif";
    std::string before;
};

// A grid file name that is a link (here to /dev/full) is replaced by the new file, never written through: the
// device behind it is untouched, and the export succeeds.
TEST_F(Program, AnOutputThatIsALinkIsReplacedNotWrittenThrough) {
    Write({});
    for (const char* dialect : {"arcview", "arcgis"}) {
        SCOPED_TRACE(dialect);
        std::filesystem::create_symlink("/dev/full", out / "grid.asc");
        const ProgramRun run = RunGridExport({"-q", "-f", dialect, source, out / "grid.asc"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(std::filesystem::is_symlink(out / "grid.asc"));
        EXPECT_TRUE(std::filesystem::is_regular_file(out / "grid.asc"));
        EXPECT_EQ(Names(out.path()), (std::set<std::string>{"grid.asc", "grid.prj"}));
        std::filesystem::remove(out / "grid.asc");
        std::filesystem::remove(out / "grid.prj");
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(Program, AFolderThatDoesNotExist) {
    Write({});
    for (const char* dialect : {"arcview", "arcgis"}) {
        SCOPED_TRACE(dialect);
        const ProgramRun run = RunGridExport({"-q", "-f", dialect, source, out / "missing/grid.asc"});
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("cannot create " + out / "missing/grid.asc" + ": no such folder"), std::string::npos)
            << run.errors;
        EXPECT_EQ(Names(out.path()), std::set<std::string>{});
    }
}

// As the unprivileged user 65534, which owns the source (the check opens it for writing, as the host does).
TEST_F(Program, AFolderWithoutWritePermission) {
    constexpr unsigned nobody = 65534;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "taking another user's id takes root; DestinationTest covers a user's run";
    }
    Write({});
    std::filesystem::create_directory(out / "locked");
    for (const std::string& folder : {sources.path().string(), out.path().string()}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
    ASSERT_EQ(::chown(source.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod((out / "locked").c_str(), 0555), 0);
    for (const char* dialect : {"arcview", "arcgis"}) {
        SCOPED_TRACE(dialect);
        const ProgramRun run = RunGridExportAs(nobody, {"-q", "-f", dialect, source, out / "locked/grid.asc"});
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("cannot create " + out / "locked/grid.asc" + " in the folder " + out / "locked" +
                                  ": no permission to write there (Permission denied)"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(Names(out / "locked"), std::set<std::string>{});
    }
}

// As the unprivileged user 65534 in a folder of root's that all may write (sticky, as /tmp is): the earlier
// .prj is root's, so the new one cannot replace it, while the earlier grid, 65534's own, could be replaced. The
// export fails and the earlier pair is as it was, never the new grid beside the earlier .prj.
TEST_F(Program, APairWhoseProjectionFileCannotBeReplacedLeavesTheEarlierPair) {
    constexpr unsigned nobody = 65534;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "taking another user's id takes root";
    }
    Write({});
    ASSERT_EQ(::chmod(sources.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(out.path().c_str(), 01777), 0);
    fakes::WriteFile(out / "grid.asc", "an earlier grid");
    fakes::WriteFile(out / "grid.prj", "an earlier system");
    ASSERT_EQ(::chown((out / "grid.asc").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod((out / "grid.prj").c_str(), 0666), 0);
    const ProgramRun run = RunGridExportAs(nobody, {"-q", source, out / "grid.asc"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot put " + out / "grid.prj" + " in place"), std::string::npos) << run.errors;
    EXPECT_EQ(fakes::ReadFile(out / "grid.asc"), "an earlier grid");
    EXPECT_EQ(fakes::ReadFile(out / "grid.prj"), "an earlier system");
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"grid.asc", "grid.prj"}));
}

// As the unprivileged user 65534, a stack into a folder of root's that all may write: a new folder of 65534's
// cannot take root as its owner, so the stack is put in place file by file, and says so.
TEST_F(Program, AStackFolderThatANewFolderCannotStandInForTakesThePerFileRoad) {
    constexpr unsigned nobody = 65534;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "taking another user's id takes root";
    }
    Write({});
    ASSERT_EQ(::chmod(sources.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(out.path().c_str(), 0777), 0);
    std::filesystem::create_directory(out / "stack");
    ASSERT_EQ(::chmod((out / "stack").c_str(), 0777), 0);
    const ProgramRun run = RunGridExportAs(nobody, {"--like", source, "-o", out / "stack", source});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("warning: the stack is put in place file by file, not as one folder: a new folder "
                              "cannot take the folder's owner and mode"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(std::filesystem::exists(out / "stack/grid.asc"));
    EXPECT_EQ(Names(out.path()), std::set<std::string>{"stack"});
}

// A projection file of an earlier export stays when the failed export never reached it.
TEST_F(Program, AnEarlierProjectionFileThatTheExportDidNotTouchStays) {
    Write({});
    std::filesystem::create_directory(out / "grid.asc");
    fakes::WriteFile(out / "grid.prj", "an earlier export's");
    const ProgramRun run = RunGridExport({"-q", source, out / "grid.asc"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot create " + out / "grid.asc" + ": a folder has that name"), std::string::npos)
        << run.errors;
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"grid.asc", "grid.prj"}));
    EXPECT_EQ(fakes::ReadFile(out / "grid.prj"), "an earlier export's");
}

// The program asks for the size estimate first (6.5 times the source's bytes) and refuses before the export.
TEST_F(Program, AVolumeTooSmallForTheEstimate) {
    Write({.width = 256, .height = 256});
    const TmpfsMount volume(out / "volume", 1 << 20);
    if (!volume.Mounted()) {
        GTEST_SKIP() << volume.Why();
    }
    const ProgramRun run = RunGridExport({"-q", source, out / "volume/grid.asc"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("There is not enough space on the disk"), std::string::npos) << run.errors;
    EXPECT_EQ(Names(out / "volume"), std::set<std::string>{});
}

// 4096 float columns make bands of 256 rows (4 MiB); the band from row 1024 on lies past the cut. Either dialect
// writes under hidden names, which go with the failure: the folder is left as it was.
TEST_F(Program, ASourceCutShortInAMiddleBand) {
    constexpr int stripRows = 256;
    Write({.width = 4096, .height = 2304, .stripRows = stripRows, .compression = "DEFLATE", .cell = [](int, int row) {
               return row + 1.0;
           }});
    CutShort(source, StripOffset(source, 1024) + 16);
    before = fakes::ReadFile(source);

    // The files of an earlier export stay as they were.
    fakes::WriteFile(out / "grid.asc", "an earlier export's grid");
    fakes::WriteFile(out / "grid.prj", "an earlier export's");
    const ProgramRun arcView = RunGridExport({source, out / "grid.asc"});
    EXPECT_EQ(arcView.status, 1) << arcView.errors;
    EXPECT_NE(arcView.errors.find("Reading rows 1024 to 1279"), std::string::npos) << arcView.errors;
    EXPECT_EQ(fakes::HiddenNameIn(arcView.errors), std::nullopt) << "a hidden name shown: " << arcView.errors;
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"grid.asc", "grid.prj"}));
    EXPECT_EQ(fakes::ReadFile(out / "grid.asc"), "an earlier export's grid");
    EXPECT_EQ(fakes::ReadFile(out / "grid.prj"), "an earlier export's");

    const ProgramRun arcGIS = RunGridExport({"-q", "-f", "arcgis", source, out / "grid2.asc"});
    EXPECT_EQ(arcGIS.status, 1) << arcGIS.errors;
    EXPECT_NE(arcGIS.errors.find("failed"), std::string::npos) << arcGIS.errors;
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"grid.asc", "grid.prj"}));
}

}  // namespace
}  // namespace faults
