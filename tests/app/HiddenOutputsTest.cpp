// The hidden pair of an export's outputs: made beside the final names, never over a file, put in place by a
// rename, removed when not put in place; the final names' problems refused before anything is made.
#include "HiddenNames.h"
#include "HiddenOutputs.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using gridexport::HiddenOutputs;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(HiddenOutputsTest, AHiddenPairBesideTheFinalNamesGoesWhenNotPutInPlace) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "dem.asc", "an earlier grid");
    {
        HiddenOutputs outputs(dir / "dem");
        EXPECT_EQ(outputs.Grid(), dir / "dem.asc");
        EXPECT_EQ(outputs.Projection(), dir / "dem.prj");
        outputs.Reserve();
        EXPECT_THAT(std::filesystem::path(outputs.HiddenGrid()).filename().string(), StartsWith(".dem."));
        for (const std::string& hidden : {outputs.HiddenGrid(), outputs.HiddenProjection()}) {
            EXPECT_TRUE(gridexport::IsHiddenOutputName(std::filesystem::path(hidden).filename().string())) << hidden;
        }
        EXPECT_EQ(std::filesystem::path(outputs.HiddenGrid()).parent_path(), dir.path());
        EXPECT_EQ(Names(dir.path()).size(), 3U);
        EXPECT_FALSE(outputs.ProjectionWritten());
        EXPECT_EQ(outputs.AsFinal("cannot write " + outputs.HiddenGrid()), "cannot write " + dir / "dem.asc");
    }
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"dem.asc"});
    EXPECT_EQ(fakes::ReadFile(dir / "dem.asc"), "an earlier grid");
}

TEST(HiddenOutputsTest, OnlyTheNamesOfHiddenOutputsAreTakenForThem) {
    struct Case {
        const char* name;
        bool hidden;
    };
    for (const Case& c : std::initializer_list<Case>{{".dem.aZ09bY18.asc", true},
                                                     {".dem.aZ09bY18.prj", true},
                                                     {".a.b.c.aZ09bY18.asc", true},
                                                     {"dem.aZ09bY18.asc", false},
                                                     {".dem.aZ09bY1.asc", false},
                                                     {".dem.aZ09-Y18.asc", false},
                                                     {".dem-aZ09bY18.asc", false},
                                                     {".dem.aZ09bY18.tif", false},
                                                     {".aZ09bY18.asc", false},
                                                     {"dem.asc", false}}) {
        EXPECT_EQ(gridexport::IsHiddenOutputName(c.name), c.hidden) << c.name;
    }
}

TEST(HiddenOutputsTest, PutInPlaceRenamesWhatWasWrittenAndTakesAStaleProjectionFileAway) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "dem.prj", "an earlier grid's system");
    HiddenOutputs outputs(dir / "dem.asc");
    outputs.Reserve();
    fakes::WriteFile(outputs.HiddenGrid(), "the new grid");
    const HiddenOutputs::Placed placed = outputs.PutInPlace();
    EXPECT_EQ(placed.files, std::vector<std::string>{dir / "dem.asc"});
    EXPECT_EQ(placed.staleProjection, dir / "dem.prj");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"dem.asc"});
    EXPECT_EQ(fakes::ReadFile(dir / "dem.asc"), "the new grid");
}

TEST(HiddenOutputsTest, TheProjectionFileAloneIsPutInPlaceWhenAsked) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "dem.asc", "an earlier grid");
    HiddenOutputs outputs(dir / "dem.asc");
    outputs.Reserve();
    fakes::WriteFile(outputs.HiddenProjection(), "PROJCS[...]");
    EXPECT_TRUE(outputs.ProjectionWritten());
    EXPECT_EQ(outputs.PutInPlace(true).files, std::vector<std::string>{dir / "dem.prj"});
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"dem.asc", "dem.prj"}));
    EXPECT_EQ(fakes::ReadFile(dir / "dem.asc"), "an earlier grid");
}

TEST(HiddenOutputsTest, FinalNamesThatCannotBeWrittenAreRefusedBeforeAnythingIsMade) {
    const fakes::TempDir dir;
    std::filesystem::create_directory(dir / "folder.asc");
    ASSERT_EQ(::mkfifo((dir / "pipe.prj").c_str(), 0600), 0);
    const struct {
        std::string dest;
        std::string refusal;
    } cases[] = {
        {dir / "missing/dem", "cannot create " + dir / "missing/dem.asc" + ": no such folder"},
        {dir / "folder", "cannot create " + dir / "folder.asc" + ": a folder has that name"},
        {dir / "pipe", "cannot write " + dir / "pipe.prj" + ": it is not a regular file"},
    };
    for (const auto& each : cases) {
        HiddenOutputs outputs(each.dest);
        try {
            outputs.Reserve();
            ADD_FAILURE() << each.dest << " was not refused";
        } catch (const std::runtime_error& refusal) {
            EXPECT_THAT(refusal.what(), HasSubstr(each.refusal));
        }
    }
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"folder.asc", "pipe.prj"}));
}

}  // namespace
