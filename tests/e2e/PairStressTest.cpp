// SPDX-License-Identifier: MIT
// A soak of random signals over earlier exports of another system: exports of two sources in two systems to one
// name, each on a road of its own (alone, onto its own grid with --like, as a stack of one), each ended by SIGINT,
// SIGTERM, two SIGINTs or SIGKILL after a random number of progress lines, or not at all. After each run the .asc and
// the .prj at that name are one export's pair (or both absent), no other file is left under a visible name, and once an
// export of that name has succeeded nothing hidden is left. GRIDEXPORT_SOAK_RUNS sets the number of runs (40 by
// default) for a longer soak.
#include "GridExportProgram.h"
#include "KeptRecipe.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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
    const fakes::TempDir out;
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
    const int runs = SoakRuns();
    for (int run = 0; run <= runs; ++run) {
        // The last run ends undisturbed: it must leave the last pair and nothing hidden.
        const Ender ender = run == runs ? Ender::none : enders[random() % std::size(enders)];
        const bool fromUtm = random() % 2 == 0;
        const std::size_t lines = 1 + random() % 40;
        const std::size_t road = random() % 3;
        SCOPED_TRACE("run " + std::to_string(run) + ", " + (fromUtm ? "utm" : "geographic") + ", road " +
                     std::to_string(road) + ", signal " + std::to_string(static_cast<int>(ender)) + " after " +
                     std::to_string(lines) + " lines");
        const std::string source = sources / (fromUtm ? "utm/c.tif" : "geographic/c.tif");
        const std::vector<std::vector<std::string>> roads = {
            {"--porcelain", source, out / "c.asc"},
            {"--porcelain", "--like", source, source, out / "c.asc"},
            {"--porcelain", "--like", source, "-o", out.path().string(), source},
        };

        const std::unique_ptr<ChildProcess> child = StartGridExport(roads[road], Input::pipe);
        if (ender != Ender::none) {
            ASSERT_NO_FATAL_FAILURE(WaitForLines(*child, lines));
        }
        switch (ender) {
            case Ender::none:
                break;
            case Ender::interrupt:
                child->Signal(SIGINT);
                break;
            case Ender::terminate:
                child->Signal(SIGTERM);
                break;
            case Ender::twoInterrupts:
                child->Signal(SIGINT);
                child->Signal(SIGINT);
                break;
            case Ender::kill:
                child->Signal(SIGKILL);
                break;
        }
        const std::optional<Ending> ending = child->Wait(patience);
        ASSERT_TRUE(ending) << "the export did not end";
        if (ender == Ender::none) {
            ASSERT_EQ(*ending, Exited(0)) << child->Errors();
        } else if (ender != Ender::kill) {
            EXPECT_TRUE(*ending == Exited(0) || *ending == Exited(130)) << *ending << ": " << child->Errors();
        }

        const Folder folder = Read(out.path());
        const bool grid = folder.visible.count("c.asc") == 1;
        EXPECT_EQ(folder.visible.count("c.prj") == 1, grid) << "one file of a pair";
        EXPECT_TRUE(folder.visible.empty() || folder.visible == (std::set<std::string>{"c.asc", "c.prj"}));
        if (grid && folder.visible.count("c.prj") == 1) {
            const bool utmGrid =
                fakes::ReadFile(out / "c.asc").substr(0, 200).find("xllcorner     400000") != std::string::npos;
            const bool utmSystem = fakes::ReadFile(out / "c.prj").find("UTM_Zone_33N") != std::string::npos;
            EXPECT_EQ(utmGrid, utmSystem)
                << "a grid beside another export's .prj: " << fakes::ReadFile(out / "c.asc").substr(0, 200);
            if (*ending == Exited(0)) {
                EXPECT_EQ(utmGrid, fromUtm)
                    << "not the grid of the export that succeeded: " << fakes::ReadFile(out / "c.asc").substr(0, 200);
            }
        }
        if (*ending == Exited(0)) {
            leftoversMayStay = false;
        } else if (ending->signal != 0) {
            leftoversMayStay = true;
        }
        if (!leftoversMayStay) {
            EXPECT_TRUE(folder.hidden.empty()) << *folder.hidden.begin() << " is left";
        }
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace e2e
