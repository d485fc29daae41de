// SPDX-License-Identifier: MIT
// Every warning id that the program's code can give is listed once in the table that --help shows, and in the
// man page; found by reading the code, so that a new warning without its line fails here.
#include "Options.h"
#include "WarningList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path sourceDir = GRIDEXPORT_SOURCE_DIR;

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The ids in the code's calls that give a warning: Warning("id", ...) or Warning(test ? "a" : "b", ...), and the
// warnings that a run gathers first: warnings.push_back({"id", ...}) and ExportWarning{"id", ...}.
std::set<std::string> IdsInTheCode() {
    // Warning(ID, ...) of the reporter, and Tell(ID, ...) of a folder's judgement; ID may be a choice of literals.
    static const std::regex call(R"re(\b(?:Warning|Tell)\(([^,;]*),)re");
    static const std::regex gathered(R"re((?:warnings\.push_back\(\{|ExportWarning\{)\s*"([^"]*)")re");
    static const std::regex literal(R"re("([^"]*)")re");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceDir / "host")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        const std::string code = Read(entry.path());
        for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
            const std::string argument = (*it)[1];
            for (std::sregex_iterator id(argument.begin(), argument.end(), literal); id != end; ++id) {
                ids.insert((*id)[1]);
            }
        }
        for (std::sregex_iterator it(code.begin(), code.end(), gathered), end; it != end; ++it) {
            ids.insert((*it)[1]);
        }
    }
    return ids;
}

std::set<std::string> ListedIds() {
    std::set<std::string> ids;
    for (const gridexport::WarningKind& kind : gridexport::WarningKinds()) {
        EXPECT_TRUE(ids.insert(kind.id).second) << kind.id << " is listed twice";
    }
    return ids;
}

TEST(WarningList, EveryIdTheCodeGivesIsListed) {
    const std::set<std::string> inCode = IdsInTheCode();
    // The reading of the code finds the warnings of the run, the stack and the folder check.
    for (const char* known : {"precision", "bands", "source-refused", "grid-lines", "other-prj", "stated-system"}) {
        EXPECT_TRUE(inCode.count(known) == 1) << known << " was not found in the code: the reading missed it";
    }
    const std::set<std::string> listed = ListedIds();
    for (const std::string& id : inCode) {
        EXPECT_TRUE(listed.count(id) == 1) << "the warning " << id << " is given but not listed";
    }
}

// --help shows each id on a line of its own, and the man page's WARNINGS section names each.
TEST(WarningList, EveryListedIdIsInTheHelpAndTheManPage) {
    const std::string help = gridexport::HelpText();
    std::string manPage = Read(sourceDir / "docs" / "gridexport.1");
    manPage = std::regex_replace(manPage, std::regex(R"(\\-)"), "-");
    const std::size_t warnings = manPage.find("\n.SH WARNINGS\n");
    ASSERT_NE(warnings, std::string::npos);
    const std::string section = manPage.substr(warnings, manPage.find("\n.SH ", warnings + 1) - warnings);
    for (const std::string& id : ListedIds()) {
        EXPECT_THAT(help, ::testing::HasSubstr("\n  " + id + " ")) << id;
        EXPECT_TRUE(std::regex_search(section, std::regex("\n\\.BR? [^\n]*\\b" + id + "\\b"))) << id;
    }
}

}  // namespace
