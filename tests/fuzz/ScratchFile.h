#pragma once

// One file per fuzzing process, written through one open TextFile of the host: each run empties it, writes,
// and reads back what reached the disk. The TextFile stays open, because its megabyte buffer would cost more
// than the run itself to allocate anew each time under the sanitizers; the file lies in memory where it can.

#include "Reference.h"
#include "TextFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fuzzref {

class ScratchFile {
public:
    ScratchFile()
        : m_path((Folder() / ("gridexport-fuzz-" + std::to_string(::getpid()))).string()),
          m_file(TextFile::OpenForWriting({m_path.begin(), m_path.end()})) {
        if (!m_file) {
            Finding("cannot open the scratch file " + m_path);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() {
        m_file.reset();
        std::filesystem::remove(m_path);
    }

    // The file, empty and at its start.
    TextFile& Fresh() {
        m_file->SeekToBegin();
        std::filesystem::resize_file(m_path, 0);
        return *m_file;
    }
    // What the runs wrote since Fresh, once the buffer is out.
    std::string Written() {
        m_file->SeekToBegin();
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static std::filesystem::path Folder() {
        std::error_code error;
        return std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    }

    std::string m_path;
    std::unique_ptr<TextFile> m_file;
};

}  // namespace fuzzref
