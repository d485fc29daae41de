// SPDX-License-Identifier: MIT
// The hidden pair of an export's outputs: made beside the final names, never over a file, put in place by a
// rename, removed when not put in place; the final names' problems refused before anything is made.
#include "HeldFiles.h"
#include "HiddenNameIn.h"
#include "HiddenNames.h"
#include "HiddenOutputs.h"
#include "ReprojectedCopyName.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gridexport::HiddenOutputs;
using gridexport::HiddenRecipeName;
using gridexport::HiddenStem;
using kesto::engine::ReprojectedCopyName;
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

// The new pair replaces an earlier one whole; nothing hidden stays, the earlier grid's second name included.
TEST(HiddenOutputsTest, PutInPlaceReplacesAnEarlierPairWholeAndLeavesNothingHidden) {
    const fakes::TempDir dir;
    fakes::WriteFile(dir / "dem.asc", "an earlier grid");
    fakes::WriteFile(dir / "dem.prj", "an earlier grid's system");
    HiddenOutputs outputs(dir / "dem.asc");
    outputs.Reserve();
    fakes::WriteFile(outputs.HiddenGrid(), "the new grid");
    fakes::WriteFile(outputs.HiddenProjection(), "the new grid's system");
    const HiddenOutputs::Placed placed = outputs.PutInPlace();
    EXPECT_EQ(placed.files, (std::vector<std::string>{dir / "dem.asc", dir / "dem.prj"}));
    EXPECT_EQ(placed.staleProjection, std::nullopt);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"dem.asc", "dem.prj"}));
    EXPECT_EQ(fakes::ReadFile(dir / "dem.asc"), "the new grid");
    EXPECT_EQ(fakes::ReadFile(dir / "dem.prj"), "the new grid's system");
}

// Whatever the length of DEST's name, as long as its .asc fits in a file name: the hidden names and the
// destination handed to the module fit too, are taken for hidden outputs of that stem and of no other.
TEST(HiddenOutputsTest, HiddenNamesFitWhereverTheFinalNamesFit) {
    const fakes::TempDir dir;
    const std::string euro = "\xE2\x82\xAC";
    const std::vector<std::string> stems = {
        "d",
        std::string(234, 'a'),
        std::string(235, 'a'),
        std::string(241, 'b'),
        std::string(251, 'c'),
        std::string(221, 'e') + euro + euro + euro + euro + euro + euro + euro + euro + euro + euro,
        std::string(224, 'e') + euro + std::string(24, 'f'),
    };
    for (const std::string& stem : stems) {
        SCOPED_TRACE(std::to_string(stem.size()) + " bytes");
        HiddenOutputs outputs(dir / (stem + ".asc"));
        ASSERT_NO_THROW(outputs.Reserve());
        for (const std::string& hidden : {outputs.HiddenGrid(), outputs.HiddenProjection(), outputs.Dest()}) {
            const std::string name = std::filesystem::path(hidden).filename().string();
            EXPECT_LE(name.size(), 255U);
            EXPECT_EQ(name.find("\xE2\x82~"), std::string::npos) << "a character cut";
            EXPECT_EQ(name.find("\xE2~"), std::string::npos) << "a character cut";
        }
        for (const std::string& hidden : {outputs.HiddenGrid(), outputs.HiddenProjection()}) {
            const std::string name = std::filesystem::path(hidden).filename().string();
            EXPECT_TRUE(gridexport::IsHiddenOutputName(name)) << name;
            EXPECT_TRUE(gridexport::IsHiddenNameOf(name, stem)) << name;
            EXPECT_FALSE(gridexport::IsHiddenNameOf(name, stem + "x")) << name;
            EXPECT_FALSE(gridexport::IsHiddenNameOf(name, "x" + stem)) << name;
        }
    }
    // Two long stems that differ only past the cut keep hidden names of their own.
    const std::string longStem(245, 'g');
    const std::string hidden = gridexport::HiddenStem(longStem + "1", "aZ09bY18") + ".asc";
    EXPECT_TRUE(gridexport::IsHiddenNameOf(hidden, longStem + "1"));
    EXPECT_FALSE(gridexport::IsHiddenNameOf(hidden, longStem + "2"));
    EXPECT_EQ(gridexport::HiddenStem("dem", "aZ09bY18"), ".dem.aZ09bY18");
}

// What an export killed outright left (hidden files of DEST's names, the reprojection's copies and their
// sidecars) goes; what a running export holds, the hidden files of other names and the user's files stay.
TEST(HiddenOutputsTest, LeftoversGoAndWhatAnExportHoldsStays) {
    const fakes::TempDir dir;
    const std::vector<std::string> leftovers = {
        HiddenStem("dem", "aZ09bY18") + ".asc", HiddenStem("dem", "aZ09bY18") + ".prj",
        HiddenStem("dem", "Qq11Ww22") + ".asc", ReprojectedCopyName("aB3dE6"), HiddenRecipeName("Rr33Tt44")};
    const std::set<std::string> kept = {"dem.asc",
                                        "dem.prj",
                                        HiddenStem("dem2", "aZ09bY18") + ".asc",
                                        HiddenStem("other", "aZ09bY18") + ".prj",
                                        HiddenStem("dem", "aZ09bY1") + ".asc",
                                        "notes.txt",
                                        HiddenStem("dem", "aZ09bY18") + ".tif"};
    for (const std::string& name : leftovers) {
        fakes::WriteFile(dir / name, "left");
    }
    fakes::WriteFile(dir / (ReprojectedCopyName("aB3dE6") + ".aux.xml"), "left");
    for (const std::string& name : kept) {
        fakes::WriteFile(dir / name, "kept");
    }
    HiddenOutputs running(dir / "dem.asc");
    running.Reserve();
    const kesto::engine::HeldFile copy(dir / ReprojectedCopyName("zzzzzz"));
    const kesto::engine::HeldFile recipe(dir / HiddenRecipeName("Running1"));

    const std::vector<std::string> removed = HiddenOutputs(dir / "dem.asc").RemoveLeftovers();

    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              std::set<std::string>(leftovers.begin(), leftovers.end()));
    std::set<std::string> expected = kept;
    for (const std::string& held : {running.HiddenGrid(), running.HiddenProjection(), copy.Path(), recipe.Path()}) {
        expected.insert(std::filesystem::path(held).filename().string());
    }
    EXPECT_EQ(Names(dir.path()), expected);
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

// The tests' check that a message shows no hidden name finds each kind of them, wherever the message puts it.
TEST(HiddenNameIn, FindsEveryKindOfHiddenNameInAMessage) {
    const std::string grid = "/data/out/" + HiddenStem("dem", "aZ09bY18") + ".asc";
    const std::string prj = HiddenStem("dem", "aZ09bY18") + ".prj";
    const std::string dest =
        "/data/out/" + HiddenStem("dem", "aZ09bY18") + std::string(gridexport::hiddenDestExtension);
    const std::string copy = "/data/out/" + ReprojectedCopyName("aB3dE6");
    const std::string recipe = "/data/stack/" + gridexport::HiddenRecipeName("aZ09bY18");
    for (const std::string& name : {grid, prj, copy, recipe}) {
        for (const std::string& message : {"cannot write " + name + ": No space left on device",
                                           "gridexport: '" + name + "' is gone.", name + "."}) {
            EXPECT_EQ(fakes::HiddenNameIn(message), name) << message;
        }
    }
    EXPECT_NE(fakes::HiddenNameIn("cannot write " + dest), std::nullopt);
    for (const std::string& message :
         {std::string("gridexport: cannot write /data/out/dem.asc: No space left on device"),
          std::string("gridexport: the template's grid .dem.prj of /data/.hidden/dem.asc"), std::string()}) {
        EXPECT_EQ(fakes::HiddenNameIn(message), std::nullopt) << message;
    }
}

}  // namespace
