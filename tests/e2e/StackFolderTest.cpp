// SPDX-License-Identifier: MIT
// A stack's folder as one thing: built beside the folder and exchanged for it whole, so that any interruption at
// any step leaves the grids of one run and every file of a person's; one run into a folder at a time; the
// per-file road where a folder cannot be exchanged, and said so.
#include "ChildProcess.h"
#include "FolderWatch.h"
#include "GridExportProgram.h"
#include "HiddenNames.h"
#include "PauseFifo.h"
#include "StackSources.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The files of a folder and what they hold.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        contents[entry.path().filename().string()] =
            entry.is_regular_file() ? fakes::ReadFile(entry.path().string()) : std::string("<not a file>");
    }
    return contents;
}

// The entries of the program's in a folder.
std::vector<std::string> HiddenIn(const std::string& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (gridexport::IsProgramsHiddenName(entry.path().filename().string())) {
            hidden.push_back(entry.path().filename().string());
        }
    }
    return hidden;
}

class StackFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteRaster(dir / "template.tif", StackTemplate());
        WriteSources(1.0);
        fakes::WriteFile(dir / "stack/notes.txt", "a person's notes");
        const ProgramRun first = RunGridExport(Arguments());
        ASSERT_EQ(first.ending, Exited(0)) << first.errors;
        earlier = Contents(dir / "stack");
        // The next run's sources hold other cells, so that the grids of the two runs differ.
        WriteSources(2.0);
    }

    void WriteSources(double value) {
        std::filesystem::create_directories(dir / "stack");
        RasterRecipe source = StackTemplate();
        source.cell = [value](int, int column, int) { return value + column; };
        for (const char* name : {"a", "b", "c"}) {
            WriteRaster(dir / (std::string(name) + ".tif"), source);
        }
    }

    std::vector<std::string> Arguments(const std::vector<std::string>& options = {}) const {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--like", dir / "template.tif", "-o", dir / "stack", dir / "a.tif",
                                           dir / "b.tif", dir / "c.tif"});
        return arguments;
    }

    fakes::TempDir dir;
    std::map<std::string, std::string> earlier;
};

struct Interruption {
    const char* name;
    const char* step;
    // The signals sent while the run holds at the step: one, two of them apart (the second ends the run at once),
    // or SIGKILL.
    std::vector<int> signals;
    // Whether the folder then holds the new run's grids: the cancel holds only until the folder is exchanged.
    bool kept;
};

class StackInterruptionTest : public StackFolderTest, public ::testing::WithParamInterface<Interruption> {};

// Whatever the step and the signal, the folder holds the grids of one run, whole, and the person's notes; after one
// more run nothing of the program's is left beside it or in it.
TEST_P(StackInterruptionTest, TheFolderHoldsTheGridsOfOneRun) {
    PauseFifo pause(dir / "pause.fifo");
    const std::unique_ptr<ChildProcess> child =
        StartGridExport(Arguments(), Input::none, pause.Environment(GetParam().step));
    ASSERT_NO_FATAL_FAILURE(pause.WaitReached(*child));
    for (const int signal : GetParam().signals) {
        child->Signal(signal);
        if (signal == SIGKILL) {
            break;
        }
        if (GetParam().signals.size() > 1) {
            // The second signal must come later than the same cancel's half a second, whatever the load.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
    }
    pause.Release();
    const std::optional<Ending> ending = child->Wait(patience);
    ASSERT_TRUE(ending) << "the interrupted stack did not end";

    const std::map<std::string, std::string> now = Contents(dir / "stack");
    EXPECT_EQ(now.at("notes.txt"), "a person's notes");
    const bool killed = GetParam().signals.front() == SIGKILL;
    if (GetParam().kept) {
        if (!killed) {
            EXPECT_EQ(*ending, Exited(0)) << child->Errors();
        }
        EXPECT_NE(now.at("a.asc"), earlier.at("a.asc"));
        EXPECT_EQ(now.size(), earlier.size());
    } else {
        EXPECT_EQ(now, earlier) << child->Errors();
        if (GetParam().signals.size() == 1 && !killed) {
            EXPECT_EQ(*ending, Exited(130)) << child->Errors();
            EXPECT_THAT(child->Errors(), HasSubstr("cancelled; no file of the stack was kept"));
        }
    }
    const ProgramRun next = RunGridExport(Arguments());
    ASSERT_EQ(next.ending, Exited(0)) << next.errors;
    if (killed && std::string(GetParam().step) == "swapped") {
        // Killed between the exchange and taking the earlier folder away: the next run finishes that.
        EXPECT_THAT(next.errors, HasSubstr("finished putting in place the stack that an interrupted run exchanged"));
    }
    EXPECT_THAT(HiddenIn(dir.path()), ::testing::IsEmpty());
    EXPECT_THAT(HiddenIn(dir / "stack"), ::testing::IsEmpty());
    EXPECT_EQ(Contents(dir / "stack").at("notes.txt"), "a person's notes");
}

INSTANTIATE_TEST_SUITE_P(Steps, StackInterruptionTest,
                         ::testing::Values(Interruption{"WrittenSigint", "written", {SIGINT}, false},
                                           Interruption{"WrittenSighup", "written", {SIGHUP}, false},
                                           Interruption{"WrittenSigquit", "written", {SIGQUIT}, false},
                                           Interruption{"SyncedSigterm", "synced", {SIGTERM}, false},
                                           Interruption{"SyncedTwoSignals", "synced", {SIGINT, SIGINT}, false},
                                           Interruption{"SyncedKilled", "synced", {SIGKILL}, false},
                                           Interruption{"SwappedSigterm", "swapped", {SIGTERM}, true},
                                           Interruption{"SwappedKilled", "swapped", {SIGKILL}, true},
                                           Interruption{"ExchangedSigint", "exchanged", {SIGINT}, true},
                                           Interruption{"ExchangedKilled", "exchanged", {SIGKILL}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second run into a folder that a stack holds is refused at once, a stack or a single export, and changes
// nothing; the first ends as if alone.
TEST_F(StackFolderTest, ASecondRunIntoTheFolderIsRefusedWhileAStackHoldsIt) {
    PauseFifo pause(dir / "pause.fifo");
    const std::unique_ptr<ChildProcess> first = StartGridExport(Arguments(), Input::none, pause.Environment("written"));
    ASSERT_NO_FATAL_FAILURE(pause.WaitReached(*first));
    const ProgramRun stack = RunGridExport(Arguments());
    const ProgramRun single = RunGridExport({dir / "a.tif", dir / "stack/single.asc"});
    pause.Release();
    const std::optional<Ending> ending = first->Wait(patience);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(0)) << first->Errors();
    for (const ProgramRun* refused : {&stack, &single}) {
        EXPECT_EQ(refused->ending, Exited(1)) << refused->errors;
        EXPECT_THAT(refused->errors, HasSubstr("another gridexport run is writing into " + dir / "stack"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "stack/single.asc"));
    EXPECT_THAT(HiddenIn(dir.path()), ::testing::IsEmpty());
}

// What a person puts into the folder while the stack is made is moved into the new folder; a file that a person
// replaced meanwhile keeps the earlier folder, under a name of its own, named in a note.
TEST_F(StackFolderTest, WhatAppearsOrChangesMeanwhileIsKept) {
    PauseFifo pause(dir / "pause.fifo");
    const std::unique_ptr<ChildProcess> child = StartGridExport(Arguments(), Input::none, pause.Environment("synced"));
    ASSERT_NO_FATAL_FAILURE(pause.WaitReached(*child));
    fakes::WriteFile(dir / "stack/new.txt", "written meanwhile");
    fakes::WriteFile(dir / "replacement.txt", "the notes replaced");
    std::filesystem::rename(dir / "replacement.txt", dir / "stack/notes.txt");
    pause.Release();
    const std::optional<Ending> ending = child->Wait(patience);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(0)) << child->Errors();
    EXPECT_EQ(fakes::ReadFile(dir / "stack/new.txt"), "written meanwhile");
    EXPECT_THAT(child->Errors(), HasSubstr("new.txt appeared in the folder while the stack was made"));
    EXPECT_THAT(child->Errors(), HasSubstr("it is kept as " + dir / "stack.earlier"));
    EXPECT_EQ(fakes::ReadFile(dir / "stack.earlier/notes.txt"), "the notes replaced");
    EXPECT_EQ(Contents(dir / "stack.earlier").size(), 1U);
}

// A person's files stay the same files (a hard link carries them), a folder given through a symbolic link is
// exchanged where the link leads, and the link stays a link.
TEST_F(StackFolderTest, APersonsFilesStayTheSameFilesAndALinkStaysALink) {
    struct stat before {};
    ASSERT_EQ(::stat((dir / "stack/notes.txt").c_str(), &before), 0);
    std::filesystem::create_directory_symlink(dir / "stack", dir / "linked");
    std::vector<std::string> arguments = Arguments();
    arguments[3] = dir / "linked";
    const ProgramRun run = RunGridExport(arguments);
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked"));
    struct stat after {};
    ASSERT_EQ(::stat((dir / "stack/notes.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_NE(fakes::ReadFile(dir / "stack/a.asc"), earlier.at("a.asc"));
    EXPECT_THAT(run.errors, Not(HasSubstr("stack-not-whole")));
    EXPECT_THAT(run.errors, Not(HasSubstr("not as one folder")));
}

// The working folder given as "." is exchanged as its parent names it; the run, which started in the earlier
// folder, still finds its sources and leaves nothing of its own.
TEST_F(StackFolderTest, TheWorkingFolderAsADotIsExchangedByItsName) {
    ChildProcess child("/bin/sh", {"-c", "cd \"$0\" && exec \"$@\"", dir / "stack", GRIDEXPORT_PROGRAM, "--like",
                                   "../template.tif", "-o", ".", "../a.tif", "../b.tif", "../c.tif"});
    const std::optional<Ending> ending = child.Wait(patience);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(0)) << child.Errors();
    EXPECT_NE(fakes::ReadFile(dir / "stack/a.asc"), earlier.at("a.asc"));
    EXPECT_EQ(fakes::ReadFile(dir / "stack/notes.txt"), "a person's notes");
    EXPECT_THAT(HiddenIn(dir.path()), ::testing::IsEmpty());
    EXPECT_THAT(child.Errors(), Not(HasSubstr("not as one folder")));
}

// A stack that fails in one source (an output name the file system cannot take) changes no file of the folder,
// its kept recipe included.
TEST_F(StackFolderTest, AStackThatFailsInOneSourceChangesNothing) {
    fakes::WriteFile(dir / "stack.toml",
                     "like = \"template.tif\"\noutput_dir = \"stack\"\n"
                     "[[source]]\npath = \"a.tif\"\n"
                     "[[source]]\npath = \"b.tif\"\nname = \"" +
                         std::string(252, 'n') + "\"\n");
    const ProgramRun run = RunGridExport({"--recipe", dir / "stack.toml"});
    EXPECT_EQ(run.ending, Exited(1)) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr("no file of the stack was kept"));
    EXPECT_EQ(Contents(dir / "stack"), earlier);
    EXPECT_THAT(HiddenIn(dir.path()), ::testing::IsEmpty());
}

// Grids that the run does not write are layers a model reads: an older one on another grid fails the stack. With
// --prune the folder keeps only the run's grids (and a person's other files); the others, with their .prj, go to
// DIR.earlier beside it, on either road.
TEST_F(StackFolderTest, PruneTakesTheOtherGridsToTheEarlierFolder) {
    RasterRecipe elsewhere = StackTemplate();
    elsewhere.geoTransform[0] += 1000.0;
    WriteRaster(dir / "older.tif", elsewhere);
    ASSERT_EQ(RunGridExport({"-q", dir / "older.tif", dir / "stack/older.asc"}).ending, Exited(0));
    std::vector<std::string> arguments = Arguments();
    arguments.pop_back();
    const ProgramRun unfit = RunGridExport(arguments);
    EXPECT_EQ(unfit.ending, Exited(1)) << unfit.errors;
    EXPECT_THAT(unfit.errors, HasSubstr("older.asc: not of this run"));
    for (const char* road : {"exchange", "per-file"}) {
        SCOPED_TRACE(road);
        const std::vector<std::string> environment = std::string(road) == "per-file"
                                                         ? std::vector<std::string>{"GRIDEXPORT_STACK_PER_FILE=1"}
                                                         : std::vector<std::string>{};
        std::vector<std::string> pruning = arguments;
        pruning.insert(pruning.begin(), "--prune");
        const ProgramRun run = RunGridExport(pruning, Input::none, environment);
        ASSERT_EQ(run.ending, Exited(0)) << run.errors;
        EXPECT_THAT(run.errors, Not(HasSubstr("not of this run")));
        EXPECT_THAT(run.errors, HasSubstr(dir / "stack.earlier"));
        std::vector<std::string> kept;
        for (const auto& [name, text] : Contents(dir / "stack")) {
            kept.push_back(name);
        }
        EXPECT_EQ(kept, (std::vector<std::string>{".gridexport-recipe.toml", "a.asc", "a.prj", "b.asc", "b.prj",
                                                  "notes.txt"}));
        EXPECT_TRUE(std::filesystem::exists(dir / "stack.earlier/older.asc"));
        EXPECT_TRUE(std::filesystem::exists(dir / "stack.earlier/older.prj"));
        EXPECT_TRUE(std::filesystem::exists(dir / "stack.earlier/c.asc"));
        EXPECT_THAT(HiddenIn(dir.path()), ::testing::IsEmpty());
        // The next road begins with the folder as it was.
        for (const char* name : {"older.asc", "older.prj", "c.asc", "c.prj"}) {
            std::filesystem::rename(dir / (std::string("stack.earlier/") + name), dir / (std::string("stack/") + name));
        }
        std::filesystem::remove_all(dir / "stack.earlier");
    }
}

// Where the folder cannot be exchanged (a subfolder in it; the switch that tests this road on any machine), the
// stack is put in place file by file, says why, and still leaves nothing of its own.
TEST_F(StackFolderTest, ThePerFileRoadIsTakenAndSaidWhereAFolderCannotBeExchanged) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool subfolder;
        const char* why;
    };
    for (const Case& c : {Case{"switch", {"GRIDEXPORT_STACK_PER_FILE=1"}, false, "switched off"},
                          Case{"subfolder", {}, true, "the folder holds the folder maps"}}) {
        SCOPED_TRACE(c.name);
        if (c.subfolder) {
            std::filesystem::create_directory(dir / "stack/maps");
        }
        const ProgramRun run = RunGridExport(Arguments(), Input::none, c.environment);
        ASSERT_EQ(run.ending, Exited(0)) << run.errors;
        EXPECT_THAT(run.errors, HasSubstr("warning: the stack is put in place file by file, not as one folder: "));
        EXPECT_THAT(run.errors, HasSubstr(c.why));
        EXPECT_NE(fakes::ReadFile(dir / "stack/a.asc"), earlier.at("a.asc"));
        EXPECT_EQ(fakes::ReadFile(dir / "stack/notes.txt"), "a person's notes");
        EXPECT_THAT(HiddenIn(dir / "stack"), ::testing::IsEmpty());
        EXPECT_THAT(HiddenIn(dir.path()), ::testing::IsEmpty());
        WriteSources(3.0);
    }
}

// The sidecars that describe a replaced grid's cells go with it.
TEST_F(StackFolderTest, TheSidecarsOfAReplacedGridGoWithIt) {
    fakes::WriteFile(dir / "stack/a.asc.aux.xml", "<PAMDataset/>");
    const ProgramRun run = RunGridExport(Arguments());
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "stack/a.asc.aux.xml"));
    EXPECT_EQ(fakes::ReadFile(dir / "stack/notes.txt"), "a person's notes");
}

// Every grid of a stack stands beside what it replaces until the folder is exchanged: the free space is counted
// for all of them together. On a small volume of its own (a tmpfs in a namespace of the test's): each grid alone
// fits, the three together do not, and nothing is kept.
TEST(StackResourcesTest, TheFreeSpaceCountsEveryGridOfTheStackTogether) {
    const fakes::TempDir dir;
    RasterRecipe source = StackTemplate();
    source.width = 200;
    source.height = 150;
    WriteRaster(dir / "template.tif", source);
    for (const char* name : {"a", "b", "c"}) {
        WriteRaster(dir / (std::string(name) + ".tif"), source);
    }
    std::filesystem::create_directory(dir / "small");
    // 200 x 150 cells estimated at 12 bytes each: 360 kB a grid, in 900 kB.
    const std::string script = "mount -t tmpfs -o size=900k none \"$0\" || exit 77; shift; exec \"$@\"";
    ChildProcess child("/usr/bin/unshare",
                       {"-Urm", "/bin/sh", "-c", script, dir / "small", "placeholder", GRIDEXPORT_PROGRAM, "--like",
                        dir / "template.tif", "-o", dir / "small/stack", dir / "a.tif", dir / "b.tif", dir / "c.tif"});
    const std::optional<Ending> ending = child.Wait(patience);
    ASSERT_TRUE(ending);
    if (*ending == Exited(77) || child.Errors().find("unshare:") != std::string::npos) {
        GTEST_SKIP() << "no mount namespace here: " << child.Errors();
    }
    EXPECT_EQ(*ending, Exited(1)) << child.Errors();
    EXPECT_THAT(child.Errors(), HasSubstr("with the run's other grids, which stand beside it until the run is kept"));
    EXPECT_THAT(child.Errors(), HasSubstr("no file of the stack was kept"));
}

// A written source keeps no file open until the stack ends: a stack of many more sources than the process may
// open files exports whole.
TEST(StackResourcesTest, AStackKeepsNoFileOpenForEachSource) {
    const fakes::TempDir dir;
    RasterRecipe source = StackTemplate();
    source.width = 8;
    source.height = 6;
    std::vector<std::string> arguments{
        "-c",         "ulimit -n 64 && exec \"$@\"", "sh", GRIDEXPORT_PROGRAM, "-q", "--like", dir / "s000.tif", "-o",
        dir / "stack"};
    constexpr int sources = 200;
    for (int i = 0; i < sources; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "s%03d.tif", i);
        WriteRaster(dir / name, source);
        arguments.push_back(dir / name);
    }
    ChildProcess child("/bin/sh", arguments);
    const std::optional<Ending> ending = child.Wait(patience);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(0)) << child.Errors();
    std::size_t grids = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "stack")) {
        grids += entry.path().extension() == ".asc" ? 1 : 0;
    }
    EXPECT_EQ(grids, static_cast<std::size_t>(sources));
}

// The bands of one source written beside DEST are no stack's folder: no recipe is kept, least of all in the
// working folder.
TEST(AllBandsTest, EveryBandBesideDestKeepsNoRecipe) {
    const fakes::TempDir dir;
    RasterRecipe bands;
    bands.bands = 3;
    WriteRaster(dir / "scene.tif", bands);
    std::filesystem::create_directory(dir / "out");
    const std::string inWorkingFolder = std::filesystem::current_path().string() + "/.gridexport-recipe.toml";
    std::error_code none;
    const auto before = std::filesystem::last_write_time(inWorkingFolder, none);
    const ProgramRun run = RunGridExport({"--all-bands", dir / "scene.tif", dir / "out/scene.asc"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/scene_b3.asc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/.gridexport-recipe.toml"));
    std::error_code gone;
    EXPECT_EQ(std::filesystem::last_write_time(inWorkingFolder, gone), before)
        << "a recipe written into the working folder";
    EXPECT_THAT(HiddenIn(dir / "out"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace e2e
