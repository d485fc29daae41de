#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace gridexport {

// What an entry of a folder is when it is no regular file (nor a link to one), as a person is told it: "a FIFO",
// "a folder", "a dangling link", "a link to a character device", ...; nothing for a regular file. Looks at the
// entry without opening it, so that a FIFO or a device is never touched.
std::optional<std::string> NotRegularFile(const std::string& path);

// A file of a folder that someone else wrote, opened to be read only when it is a regular file: it is opened
// without blocking and looked at once open, so that a FIFO, a device or a file swapped for one between the
// listing and the opening neither hangs the reading nor is read.
class ReadableFile {
public:
    explicit ReadableFile(const std::string& path);
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    // Why it cannot be read, without its name ("is a FIFO", "cannot be read (Permission denied)"); nothing once open.
    const std::optional<std::string>& Fault() const { return m_fault; }
    // The bytes of the file, once open.
    std::uint64_t Size() const { return m_size; }
    // Its text from the beginning; a failure of the system to read sets badbit.
    std::istream& Text() { return m_text; }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int descriptor) : m_descriptor(descriptor), m_bytes(std::size_t{1} << 16) {}

    protected:
        int_type underflow() override;

    private:
        int m_descriptor;
        std::vector<char> m_bytes;
    };

    int m_descriptor = -1;
    std::optional<std::string> m_fault;
    std::uint64_t m_size = 0;
    std::unique_ptr<Buffer> m_buffer;
    std::istream m_text;
};

}  // namespace gridexport
