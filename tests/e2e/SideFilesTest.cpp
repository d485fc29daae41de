// SPDX-License-Identifier: MIT
// No output of any road is a file that GDAL reads with a source or the template: the run is refused before
// anything is written, naming both, and every file in the folder stays as it was.
#include "GridExportProgram.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;

// Every file under `folder` with its content.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    // Keys are paths relative to `folder` and values are whole file contents, so two snapshots
    // compare equal only when no regular file was added, removed, renamed or changed. Folders get
    // no entry of their own.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] = fakes::ReadFile(entry.path().string());
        }
    }
    return files;
}

struct Case {
    // Becomes the last part of the test's name, so it holds only letters and digits and differs
    // from case to case.
    const char* name;
    // The arguments, in which {dir} stands for the test's folder.
    std::vector<std::string> arguments;
    // What the refusal says, with {dir} as in the arguments.
    const char* says;
};

void PrintTo(const Case& value, std::ostream* out) { *out << value.name; }

// The cases differ in which road leads to the clash. Exporting to bil/dem.asc also means writing
// bil/dem.prj, and that is the side file holding the system of bil/dem.bil. The last case clashes
// on the grid itself, since the virtual raster takes its cells from cells.asc. Cases that quote
// only the end of the message check whose file is in danger and leave the output's name open.
const Case cases[] = {
    {"Single",
     {"-t", "EPSG:4326", "{dir}/bil/dem.bil", "{dir}/bil/dem.asc"},
     "the output {dir}/bil/dem.prj would overwrite {dir}/bil/dem.prj, which GDAL reads with the source "
     "{dir}/bil/dem.bil"},
    {"SingleOfEveryBand",
     {"--all-bands", "{dir}/bil/dem.bil", "{dir}/bil/dem.asc"},
     "which GDAL reads with the source {dir}/bil/dem.bil"},
    {"OntoATemplate",
     {"--like", "{dir}/grid.tif", "{dir}/bil/dem.bil", "{dir}/bil/dem.asc"},
     "which GDAL reads with the source {dir}/bil/dem.bil"},
    {"OntoATemplateBesideIt",
     {"--like", "{dir}/bil/dem.bil", "{dir}/grid.tif", "{dir}/bil/dem.asc"},
     "the output {dir}/bil/dem.prj would overwrite {dir}/bil/dem.prj, which GDAL reads with the template "
     "{dir}/bil/dem.bil"},
    {"Stack",
     {"--like", "{dir}/grid.tif", "-o", "{dir}/bil", "{dir}/grid.tif", "{dir}/bil/dem.bil"},
     "which GDAL reads with the source {dir}/bil/dem.bil"},
    {"StackOfEveryBand",
     {"--like", "{dir}/grid.tif", "-o", "{dir}/bil", "--all-bands", "{dir}/bil/dem.bil"},
     "which GDAL reads with the source {dir}/bil/dem.bil"},
    {"Recipe", {"--recipe", "{dir}/recipe.toml"}, "which GDAL reads with the source {dir}/bil/dem.bil"},
    {"AVirtualRastersFile",
     {"{dir}/virtual.vrt", "{dir}/cells.asc"},
     "the output {dir}/cells.asc would overwrite {dir}/cells.asc, which GDAL reads with the source "
     "{dir}/virtual.vrt"},
};

std::string WithFolder(std::string text, const std::string& folder) {
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at)) {
        text.replace(at, 5, folder);
        // Skips the text just put in, so a folder whose own name contained {dir} would not be
        // expanded again and the loop ends. The 5 above is the length of "{dir}".
        at += folder.size();
    }
    return text;
}

class SideFilesTest : public ::testing::TestWithParam<Case> {
protected:
    // grid.tif comes first because both translations read it, and cells.asc must exist under the
    // name that virtual.vrt refers to. The raster size in the VRT, 6 x 4, is that of the grid it
    // points at.
    void SetUp() override {
        WriteRaster(dir / "grid.tif", {});
        std::filesystem::create_directory(dir.path() / "bil");
        // Band-interleaved cells whose system lies in bil/dem.prj, as gdal_translate -of EHdr writes them.
        ASSERT_TRUE(TranslateRaster(dir / "grid.tif", dir / "bil/dem.bil", "EHdr"));
        ASSERT_TRUE(TranslateRaster(dir / "grid.tif", dir / "cells.asc", "AAIGrid"));
        fakes::WriteFile(dir / "virtual.vrt",
                         "<VRTDataset rasterXSize=\"6\" rasterYSize=\"4\"><VRTRasterBand "
                         "dataType=\"Float32\" band=\"1\"><SimpleSource><SourceFilename "
                         "relativeToVRT=\"1\">cells.asc</SourceFilename><SourceBand>1</"
                         "SourceBand></SimpleSource></VRTRasterBand></VRTDataset>");
        fakes::WriteFile(dir / "recipe.toml",
                         "like = \"grid.tif\"\noutput_dir = \"bil\"\n\n[[source]]\npath = \"bil/dem.bil\"\n");
        // The precondition of the cases on dem.bil: without this side file their outputs would
        // overwrite nothing and there would be no clash to refuse.
        ASSERT_TRUE(std::filesystem::exists(dir / "bil/dem.prj"));
    }

    fakes::TempDir dir;
};

TEST_P(SideFilesTest, AreNeverOverwritten) {
    // Taken after SetUp and before the run, so the comparison at the end covers the sources, the
    // side files and the recipe alike.
    const std::map<std::string, std::string> before = Contents(dir.path());
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(WithFolder(argument, dir.path().string()));
    }

    const ProgramRun run = RunGridExport(arguments);

    EXPECT_EQ(run.ending, Exited(1)) << run.errors;
    // The message is expanded with the same folder as the arguments, so the paths it quotes must
    // match those given on the command line.
    EXPECT_THAT(run.errors, HasSubstr(WithFolder(GetParam().says, dir.path().string())));
    EXPECT_EQ(Contents(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Roads, SideFilesTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
