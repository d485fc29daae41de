#include "HostExceptions.h"
#include "TempDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using fakes::ReadFile;
using fakes::TempDir;

TEST(TextFile, StoresEveryLineFeedAsCrLf) {
    TempDir dir;
    auto file = TextFile::OpenForWriting(dir.u16("out.asc"));
    ASSERT_TRUE(file);
    file->WriteString("ncols         3\n");
    file->WriteString(std::string_view("1.000000 2.500000 \n\nlast"));
    file->Close();
    EXPECT_EQ(ReadFile(dir / "out.asc"), "ncols         3\r\n1.000000 2.500000 \r\n\r\nlast");
}

TEST(TextFile, EmptiesAnExistingFileAndSeeksToItsStart) {
    TempDir dir;
    fakes::WriteFile(dir / "out.prj", "old content that is longer");
    auto file = TextFile::OpenForWriting(dir.u16("out.prj"));
    ASSERT_TRUE(file);
    file->WriteString("abc");
    file->SeekToBegin();
    file->WriteString("XY");
    file->Close();
    EXPECT_EQ(ReadFile(dir / "out.prj"), "XYc");
}

TEST(TextFile, LinesLongerThanTheBufferStayWhole) {
    TempDir dir;
    std::string line(TextFile::bufferSize * 2 + 7, 'x');
    line += '\n';
    auto file = TextFile::OpenForWriting(dir.u16("big.asc"));
    ASSERT_TRUE(file);
    for (int i = 0; i < 3; ++i) {
        file->WriteString(line);
    }
    file->Close();
    const std::string content = ReadFile(dir / "big.asc");
    ASSERT_EQ(content.size(), 3 * (line.size() + 1));
    EXPECT_EQ(content.substr(line.size() - 1, 2), "\r\n");
}

TEST(TextFile, DiskFullIsReportedOnWriteOrClose) {
    auto file = TextFile::OpenForWriting(u"/dev/full");
    ASSERT_TRUE(file);
    try {
        file->WriteString("a short line\n");
        file->Close();
        FAIL() << "a write to a full disk was reported as success";
    } catch (const FileException& failure) {
        EXPECT_EQ(failure.GetCause(), FileException::Cause::diskFull);
    }
    EXPECT_FALSE(file->IsOpen());
}

TEST(TextFile, DiskFullIsReportedByTheWriteThatFillsTheBuffer) {
    auto file = TextFile::OpenForWriting(u"/dev/full");
    ASSERT_TRUE(file);
    const std::string chunk(TextFile::bufferSize / 4, 'z');
    EXPECT_THROW(
        for (int i = 0; i < 8; ++i) { file->WriteString(chunk); }, FileException);
}

TEST(TextFile, AFolderThatDoesNotExistGivesNoFile) {
    TempDir dir;
    EXPECT_EQ(TextFile::OpenForWriting(dir.u16("missing/out.asc")), nullptr);
    EXPECT_EQ(TextFile::OpenForWriting(u""), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
