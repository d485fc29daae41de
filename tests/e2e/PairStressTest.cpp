// SPDX-License-Identifier: MIT
// Soaks of random signals over earlier exports and stacks. Over exports of another system: exports of two sources in
// two systems to one name, each on a road of its own (alone, onto its own grid with --like, as a stack of one), each
// ended by SIGINT, SIGTERM, two SIGINTs or SIGKILL after a random number of progress lines, or not at all. After each
// run the .asc and the .prj at that name are one export's pair (or both absent), no other file is left under a visible
// name, and once an export of that name has succeeded nothing hidden is left. GRIDEXPORT_SOAK_RUNS sets the number of
// runs (40 by default) for a longer soak.
#include "GridExportProgram.h"
#include "KeptRecipe.h"
#include "PauseFifo.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

constexpr auto patience = std::chrono::minutes(1);

enum class Ender { none, interrupt, terminate, twoInterrupts, kill };

int SoakRuns() {
    const char* runs = std::getenv("GRIDEXPORT_SOAK_RUNS");  // NOLINT(concurrency-mt-unsafe): nothing sets it
    return runs != nullptr && *runs != '\0' ? std::atoi(runs) : 40;
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Until the child has written `lines` lines of progress, or has ended.
void WaitForLines(ChildProcess& child, std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (child.Running() && LineCount(child.Output()) < lines) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no progress";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Ends `child` as `ender` says; two interrupts come `apart` by more than the same cancel's half a second, so that
// the second ends the run at once, or back to back, as one cancel.
void End(const ChildProcess& child, Ender ender, bool apart) {
    switch (ender) {
        case Ender::none:
            break;
        case Ender::interrupt:
            child.Signal(SIGINT);
            break;
        case Ender::terminate:
            child.Signal(SIGTERM);
            break;
        case Ender::twoInterrupts:
            child.Signal(SIGINT);
            if (apart) {
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
            child.Signal(SIGINT);
            break;
        case Ender::kill:
            child.Signal(SIGKILL);
            break;
    }
}

struct Folder {
    std::set<std::string> visible;
    std::set<std::string> hidden;
};

Folder Read(const std::filesystem::path& folder) {
    Folder read;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The recipe that a stack's folder keeps is neither a grid nor a hidden output.
        if (name != gridexport::keptRecipeName) {
            (name.front() == '.' ? read.hidden : read.visible).insert(name);
        }
    }
    return read;
}

TEST(PairStressTest, RandomSignalsOverEarlierExportsLeaveEveryPairWhole) {
    const fakes::TempDir sources;
    const fakes::TempDir root;
    // A folder of the test's own, so that what a stack makes beside its folder is the test's to see.
    const std::string out = root / "out";
    std::filesystem::create_directory(out);
    RasterRecipe utm;
    utm.width = 600;
    utm.height = 400;
    utm.geoTransform = {400000.0, 10.0, 0.0, 5600000.0, 0.0, -10.0};
    utm.cell = [](int, int column, int row) { return column * 0.5 + row; };
    std::filesystem::create_directory(sources / "utm");
    std::filesystem::create_directory(sources / "geographic");
    WriteRaster(sources / "utm/c.tif", utm);
    RasterRecipe geographic = utm;
    geographic.geoTransform = {10.0, 0.001, 0.0, 50.0, 0.0, -0.001};
    geographic.srs = "EPSG:4326";
    WriteRaster(sources / "geographic/c.tif", geographic);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const Ender enders[] = {Ender::none,          Ender::interrupt, Ender::terminate,
                            Ender::twoInterrupts, Ender::kill,      Ender::kill};
    bool leftoversMayStay = false;
    bool stagingMayStay = false;
    const int runs = SoakRuns();
    for (int run = 0; run <= runs; ++run) {
        // The last run ends undisturbed: it must leave the last pair and nothing hidden.
        const Ender ender = run == runs ? Ender::none : enders[random() % std::size(enders)];
        const bool fromUtm = random() % 2 == 0;
        const std::size_t lines = 1 + random() % 40;
        // The last run is a stack, which clears what stacks left beside the folder too.
        const std::size_t road = run == runs ? 2 : random() % 3;
        SCOPED_TRACE("run " + std::to_string(run) + ", " + (fromUtm ? "utm" : "geographic") + ", road " +
                     std::to_string(road) + ", signal " + std::to_string(static_cast<int>(ender)) + " after " +
                     std::to_string(lines) + " lines");
        const std::string source = sources / (fromUtm ? "utm/c.tif" : "geographic/c.tif");
        const std::vector<std::vector<std::string>> roads = {
            {"--porcelain", source, out + "/c.asc"},
            {"--porcelain", "--like", source, source, out + "/c.asc"},
            {"--porcelain", "--like", source, "-o", out, source},
        };

        const std::unique_ptr<ChildProcess> child = StartGridExport(roads[road], Input::pipe);
        if (ender != Ender::none) {
            ASSERT_NO_FATAL_FAILURE(WaitForLines(*child, lines));
        }
        End(*child, ender, false);
        const std::optional<Ending> ending = child->Wait(patience);
        ASSERT_TRUE(ending) << "the export did not end";
        if (ender == Ender::none) {
            ASSERT_EQ(*ending, Exited(0)) << child->Errors();
        } else if (ender != Ender::kill) {
            EXPECT_TRUE(*ending == Exited(0) || *ending == Exited(130)) << *ending << ": " << child->Errors();
        }

        const Folder folder = Read(out);
        const Folder beside = Read(root.path());
        const bool grid = folder.visible.count("c.asc") == 1;
        EXPECT_EQ(folder.visible.count("c.prj") == 1, grid) << "one file of a pair";
        EXPECT_TRUE(folder.visible.empty() || folder.visible == (std::set<std::string>{"c.asc", "c.prj"}));
        if (grid && folder.visible.count("c.prj") == 1) {
            const bool utmGrid =
                fakes::ReadFile(out + "/c.asc").substr(0, 200).find("xllcorner     400000") != std::string::npos;
            const bool utmSystem = fakes::ReadFile(out + "/c.prj").find("UTM_Zone_33N") != std::string::npos;
            EXPECT_EQ(utmGrid, utmSystem)
                << "a grid beside another export's .prj: " << fakes::ReadFile(out + "/c.asc").substr(0, 200);
            if (*ending == Exited(0)) {
                EXPECT_EQ(utmGrid, fromUtm)
                    << "not the grid of the export that succeeded: " << fakes::ReadFile(out + "/c.asc").substr(0, 200);
            }
        }
        if (*ending == Exited(0)) {
            leftoversMayStay = false;
            // A stack's staging folder beside the folder is cleared by the next stack into it.
            stagingMayStay = stagingMayStay && road != 2;
        } else if (ending->signal != 0) {
            leftoversMayStay = true;
            stagingMayStay = stagingMayStay || road == 2;
        }
        if (!leftoversMayStay) {
            EXPECT_TRUE(folder.hidden.empty()) << *folder.hidden.begin() << " is left";
        }
        if (!stagingMayStay) {
            EXPECT_TRUE(beside.hidden.empty()) << *beside.hidden.begin() << " is left beside the folder";
        }
        if (HasFailure()) {
            return;
        }
    }
}

// Stacks of three sources into a folder that holds an earlier stack, in turn from sources in two systems, each
// ended by a signal after a random number of progress lines or while it holds at a random step of its put-in-place
// (SIGINT, SIGTERM, two signals apart, SIGKILL), or not at all. After each run the folder holds the grids of one run
// (all three in one system, or none), a person's notes as they were, and once a stack has succeeded nothing of the
// program's is left in the folder or beside it.
TEST(PairStressTest, RandomSignalsOverEarlierStacksLeaveTheGridsOfOneRun) {
    const fakes::TempDir sources;
    const fakes::TempDir root;
    const std::string folder = root / "stack";
    std::filesystem::create_directory(folder);
    fakes::WriteFile(folder + "/notes.txt", "a person's notes");
    for (const bool utmSet : {true, false}) {
        const std::string set = sources / (utmSet ? "utm" : "geographic");
        std::filesystem::create_directory(set);
        for (const char* name : {"a", "b", "c"}) {
            RasterRecipe recipe;
            recipe.width = 300;
            recipe.height = 200;
            recipe.geoTransform = utmSet ? std::array<double, 6>{400000.0, 10.0, 0.0, 5600000.0, 0.0, -10.0}
                                         : std::array<double, 6>{10.0, 0.001, 0.0, 50.0, 0.0, -0.001};
            recipe.srs = utmSet ? "EPSG:32633" : "EPSG:4326";
            recipe.cell = [](int, int column, int row) { return column + row * 0.5; };
            WriteRaster(set + "/" + name + ".tif", recipe);
        }
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const Ender enders[] = {Ender::none, Ender::interrupt, Ender::terminate, Ender::twoInterrupts, Ender::kill};
    const char* steps[] = {"", "", "written", "synced", "swapped", "exchanged"};
    bool leftoversMayStay = false;
    const int runs = SoakRuns();
    for (int run = 0; run <= runs; ++run) {
        const Ender ender = run == runs ? Ender::none : enders[random() % std::size(enders)];
        const bool fromUtm = random() % 2 == 0;
        const std::string step = ender == Ender::none ? "" : steps[random() % std::size(steps)];
        const std::size_t lines = 1 + random() % 20;
        SCOPED_TRACE("run " + std::to_string(run) + ", " + (fromUtm ? "utm" : "geographic") + ", signal " +
                     std::to_string(static_cast<int>(ender)) +
                     (step.empty() ? " after " + std::to_string(lines) + " lines" : " at " + step));
        const std::string set = sources / (fromUtm ? "utm" : "geographic");
        // Each source onto its own system's grid: the grids of one run share a system, those of two do not.
        const std::vector<std::string> arguments = {"--porcelain", "--like",       set + "/a.tif", "-o",
                                                    folder,        set + "/a.tif", set + "/b.tif", set + "/c.tif"};
        std::vector<std::string> environment;
        const std::string fifo = sources / "pause.fifo";
        std::optional<PauseFifo> pause;
        if (!step.empty()) {
            pause.emplace(fifo);
            environment = pause->Environment(step);
        }
        const std::unique_ptr<ChildProcess> child = StartGridExport(arguments, Input::pipe, environment);
        if (pause) {
            ASSERT_NO_FATAL_FAILURE(pause->WaitReached(*child));
        } else if (ender != Ender::none) {
            ASSERT_NO_FATAL_FAILURE(WaitForLines(*child, lines));
        }
        End(*child, ender, true);
        if (pause) {
            pause->Release();
        }
        const std::optional<Ending> ending = child->Wait(patience);
        ASSERT_TRUE(ending) << "the stack did not end";
        if (ender == Ender::none) {
            ASSERT_EQ(*ending, Exited(0)) << child->Errors();
        } else if (ender != Ender::kill && ender != Ender::twoInterrupts) {
            EXPECT_TRUE(*ending == Exited(0) || *ending == Exited(130)) << *ending << ": " << child->Errors();
        }

        std::set<std::string> systems;
        std::size_t grids = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".asc") {
                ++grids;
                const std::string header = fakes::ReadFile(entry.path().string()).substr(0, 200);
                systems.insert(header.find("xllcorner     400000") != std::string::npos ? "utm" : "geographic");
            }
        }
        EXPECT_TRUE(grids == 0 || grids == 3) << grids << " grids";
        EXPECT_LE(systems.size(), 1U) << "grids of two runs";
        EXPECT_EQ(fakes::ReadFile(folder + "/notes.txt"), "a person's notes");
        if (*ending == Exited(0)) {
            EXPECT_EQ(systems, (std::set<std::string>{fromUtm ? "utm" : "geographic"}));
            leftoversMayStay = false;
        } else if (ending->signal != 0) {
            leftoversMayStay = true;
        }
        if (!leftoversMayStay) {
            const Folder inside = Read(folder);
            const Folder beside = Read(root.path());
            EXPECT_TRUE(inside.hidden.empty()) << *inside.hidden.begin() << " is left";
            EXPECT_TRUE(beside.hidden.empty()) << *beside.hidden.begin() << " is left beside the folder";
            EXPECT_EQ(beside.visible, (std::set<std::string>{"stack"})) << "an earlier folder kept";
        }
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace e2e
