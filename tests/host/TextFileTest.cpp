#include "HostExceptions.h"
#include "TempDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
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

struct InPlaceLine {
    const char* name;
    std::size_t before;  // bytes written ahead of the line
    std::size_t capacity;
    std::size_t length;
};

class TextFileInPlaceLines : public ::testing::TestWithParam<InPlaceLine> {};

TEST_P(TextFileInPlaceLines, AreStoredWholeWithCrLfBetweenOtherText) {
    const InPlaceLine& line = GetParam();
    TempDir dir;
    auto file = TextFile::OpenForWriting(dir.u16("lines.asc"));
    ASSERT_TRUE(file);
    const std::string before(line.before, 'b');
    const std::string text(line.length, 't');
    file->WriteString(before);
    char* room = file->BeginLine(line.capacity);
    std::memcpy(room, text.data(), text.size());
    file->EndLine(room + text.size());
    file->WriteString("tail\n");
    file->Close();
    EXPECT_TRUE(ReadFile(dir / "lines.asc") == before + text + "\r\ntail\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, TextFileInPlaceLines,
    ::testing::Values(InPlaceLine{"Empty", 0, 0, 0}, InPlaceLine{"Short", 3, 16, 5},
                      InPlaceLine{"InANearlyFullBuffer", TextFile::bufferSize - 8, 16, 16},
                      InPlaceLine{"LongerThanTheBuffer", 3, TextFile::bufferSize * 2, TextFile::bufferSize * 2 - 1}),
    [](const ::testing::TestParamInfo<InPlaceLine>& info) { return std::string(info.param.name); });

TEST(TextFile, ALinePastItsRoomIsRefused) {
    TempDir dir;
    auto file = TextFile::OpenForWriting(dir.u16("lines.asc"));
    ASSERT_TRUE(file);
    char* room = file->BeginLine(4);
    EXPECT_THROW(file->EndLine(room + 5), std::logic_error);
}

TEST(TextFile, DiskFullIsReportedByTheLineThatFillsTheBuffer) {
    auto file = TextFile::OpenForWriting(u"/dev/full");
    ASSERT_TRUE(file);
    EXPECT_THROW(
        for (int i = 0; i < 8; ++i) {
            char* room = file->BeginLine(TextFile::bufferSize / 4);
            file->EndLine(room + TextFile::bufferSize / 4);
        },
        FileException);
}

TEST(TextFile, AFolderThatDoesNotExistGivesNoFile) {
    TempDir dir;
    EXPECT_EQ(TextFile::OpenForWriting(dir.u16("missing/out.asc")), nullptr);
    EXPECT_EQ(TextFile::OpenForWriting(u""), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
