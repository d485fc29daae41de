// SPDX-License-Identifier: MIT
// The files GDAL reads with a raster, as the program compares them with its outputs: the raster's own and those
// beside it, for plain files, subdatasets and /vsi paths; a name GDAL cannot open is its own list, and a process
// without descriptors says so instead of listing nothing.
#include "EngineFixture.h"
#include "GdalHandles.h"
#include "SourceFiles.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <fcntl.h>
#include <gdal_utils.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// `source` copied by gdal_translate with `arguments`; false when GDAL cannot.
bool Translate(const std::string& source, const std::string& path, const std::vector<std::string>& arguments) {
    CPLStringList list;
    for (const std::string& argument : arguments) {
        list.AddString(argument.c_str());
    }
    const std::unique_ptr<GDALTranslateOptions, decltype(&GDALTranslateOptionsFree)> options(
        GDALTranslateOptionsNew(list.List(), nullptr), &GDALTranslateOptionsFree);
    const kesto::engine::DatasetPtr input(GDALOpen(source.c_str(), GA_ReadOnly));
    const kesto::engine::DatasetPtr output(GDALTranslate(path.c_str(), input.get(), options.get(), nullptr));
    return output != nullptr;
}

class SourceFilesTest : public EngineTest {
protected:
    void SetUp() override { Make("grid.tif", Counting(6, 4, GDT_Float32)); }
};

TEST_F(SourceFilesTest, NameTheRasterAndTheFilesBesideIt) {
    ASSERT_TRUE(Translate(dir / "grid.tif", dir / "dem.bil", {"-of", "EHdr"}));
    std::filesystem::remove(dir / "dem.bil.aux.xml");
    EXPECT_THAT(FilesReadWith(dir / "dem.bil"),
                UnorderedElementsAre(dir / "dem.bil", dir / "dem.hdr", dir / "dem.prj"));

    fakes::WriteFile(dir / "grid.tif.aux.xml", "<PAMDataset><Metadata><MDI key=\"a\">b</MDI></Metadata></PAMDataset>");
    EXPECT_THAT(FilesReadWith(dir / "grid.tif"), UnorderedElementsAre(dir / "grid.tif", dir / "grid.tif.aux.xml"));
}

TEST_F(SourceFilesTest, NameTheFileOfASubdatasetAndThePathsOfAVirtualFileSystem) {
    ASSERT_TRUE(Translate(dir / "grid.tif", dir / "c.nc", {"-of", "netCDF"}));
    EXPECT_THAT(FilesReadWith("NETCDF:\"" + (dir / "c.nc") + "\":Band1"), Contains(dir / "c.nc"));

    const std::string memory = "/vsimem/source-files-test/dem.bil";
    ASSERT_TRUE(Translate(dir / "grid.tif", memory, {"-of", "EHdr"}));
    const std::vector<std::string> files = FilesReadWith(memory);
    VSIRmdirRecursive("/vsimem/source-files-test");
    EXPECT_THAT(files, Contains("/vsimem/source-files-test/dem.prj"));
}

TEST_F(SourceFilesTest, OfANameGdalCannotOpenAreTheNameAlone) {
    fakes::WriteFile(dir / "notes.txt", "no raster");
    EXPECT_THAT(FilesReadWith(dir / "notes.txt"), ElementsAre(dir / "notes.txt"));
    EXPECT_THAT(FilesReadWith(dir / "missing.tif"), ElementsAre(dir / "missing.tif"));
}

// Every descriptor below a low limit taken while it lives; the limit and the descriptors given back at its end.
class DescriptorsTaken {
public:
    DescriptorsTaken() {
        getrlimit(RLIMIT_NOFILE, &m_limit);
        rlimit low = m_limit;
        low.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC); descriptor >= 0;
             descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
            m_taken.push_back(descriptor);
        }
        m_full = errno == EMFILE;
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;
    ~DescriptorsTaken() {
        for (const int descriptor : m_taken) {
            ::close(descriptor);
        }
        setrlimit(RLIMIT_NOFILE, &m_limit);
    }

    bool Full() const { return m_full; }

private:
    rlimit m_limit{};
    std::vector<int> m_taken;
    bool m_full = false;
};

TEST_F(SourceFilesTest, OfAProcessWithoutDescriptorsAreAFailure) {
    ASSERT_TRUE(Translate(dir / "grid.tif", dir / "dem.bil", {"-of", "EHdr"}));
    std::string failure;
    {
        const DescriptorsTaken taken;
        ASSERT_TRUE(taken.Full());
        failure = FailureText([&] { FilesReadWith(dir / "dem.bil"); });
    }
    EXPECT_THAT(failure, HasSubstr("too many open files"));
    EXPECT_THAT(failure, HasSubstr("dem.bil"));
    EXPECT_THAT(FilesReadWith(dir / "dem.bil"), Contains(dir / "dem.prj"));
}

}  // namespace
}  // namespace enginetest
