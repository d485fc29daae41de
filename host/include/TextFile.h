#pragma once

#include "HostApi.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BackgroundWriter;

// An output text file: 8-bit text written at the current position through a large buffer, every "\n" stored as
// CR LF. A full buffer is written by a thread of the file's own while the next one fills. Every failed write
// raises FileException (cause disk full when the volume is full), from a later write, SeekToBegin or Close: a
// file is written only when Close returns.
class KESTO_HOST_API TextFile {
public:
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;

    // Creates or empties the file at `path`; null when it cannot be opened, but raises BaseException when the
    // process has no descriptor or memory left to open it (ResourceShortage.h).
    static std::unique_ptr<TextFile> OpenForWriting(const std::u16string& path);

    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // Closes a file still open, dropping any failure: a caller that wants the failure calls Close.
    ~TextFile();

    void WriteString(const char* text);
    void WriteString(std::string_view text);
    // A line assembled in place: BeginLine gives room for `capacity` characters in the buffer (flushing it, or
    // growing it for a line longer than the buffer), the caller writes the line's text there, with no "\n" in it,
    // and EndLine(end of the text) writes it followed by the line end, as WriteString would write the text and
    // "\n", but without a copy. Nothing else may be written in between.
    char* BeginLine(std::size_t capacity);
    void EndLine(const char* end);
    // Text assembled elsewhere, its line ends already CR LF: the first `size` bytes of `block` are written after
    // everything written so far, without a copy, while up to `inHand` such blocks wait to be written. `block` comes
    // back holding a buffer to fill again, with its size as it was, or empty.
    void WriteBlock(std::vector<char>& block, std::size_t size, std::size_t inHand);
    // Writes everything written so far and moves to offset 0.
    void SeekToBegin();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

private:
    TextFile(int fd, std::string path);
    // Passes the full buffer on to be written.
    void Flush();
    // Starts the writer thread the first time; null when none could start.
    BackgroundWriter* Writer();
    // Writes everything written so far before returning.
    void Drain();
    [[noreturn]] void Fail(int osError);

    int m_fd;
    std::string m_path;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    std::size_t m_lineCapacity = 0;  // of the room BeginLine gave
    // Started with the first full buffer, so a small file takes no thread; null also when none could start.
    std::unique_ptr<BackgroundWriter> m_writer;
    bool m_writerTried = false;
};
