#pragma once

#include "TextFile.h"
#include "asciigrid/DataLineWriter.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace KESTO::Solvers {

// Threads that format a band: one per core this process may use, up to four; beyond that the grid file's writer
// and the decoding of the source set the pace.
unsigned FormattingThreads();

// How the lines of a band are formatted: on how many threads (at least 1), in chunks of rows planned for how many
// bytes (a row that needs more makes a chunk of its own).
struct FormattingPlan {
    unsigned threads = FormattingThreads();
    std::size_t chunkRoom = std::size_t{2} << 20;
};

// Formats the data lines of a band on threads of its own, a chunk of rows each, and writes the chunks to the grid
// file in row order, so that the file's writer writes one chunk while the threads format the next ones. The text
// in hand is bounded, however many rows a band has: a fixed number of chunks, and as many more waiting in the file.
class BandFormatter {
public:
    // Chunks that wait in the grid file for its writer, beside the one being written.
    static constexpr std::size_t chunksInFile = 8;

    // Formats with `lines` as `plan` says, on threads started by the first Write.
    BandFormatter(const DataLineWriter& lines, std::uint32_t ncols, const FormattingPlan& plan);
    BandFormatter(const BandFormatter&) = delete;
    BandFormatter& operator=(const BandFormatter&) = delete;
    // Stops the threads and joins them.
    ~BandFormatter() = default;

    // Writes the data lines of `rows` rows of ncols values at `values` to `file`; returns once every one is handed
    // to the file and no thread reads `values` any more. A failure, of the file, of a chunk's memory or of a thread
    // that cannot start, is raised once the threads have let go of the band.
    void Write(TextFile& file, const float* values, std::uint32_t rows);

private:
    enum class SlotState { free, formatting, formatted };
    struct Slot {
        std::vector<char> text;
        std::size_t used = 0;
        SlotState state = SlotState::free;
        std::exception_ptr failure;
    };

    void Start();
    void Run(const std::stop_token& stop);
    void Format(Slot& slot, const float* values, std::uint32_t firstRow, std::uint32_t endRow) const;
    // Lets no further chunk start, waits for those being formatted and frees every slot.
    void Abandon() noexcept;

    const DataLineWriter& m_lines;
    const std::size_t m_ncols;
    const std::uint32_t m_rowsPerChunk;
    const unsigned m_threadCount;

    std::mutex m_lock;
    std::condition_variable_any m_work;   // the threads wait here for a chunk
    std::condition_variable m_formatted;  // the writing thread waits here for the next chunk in order
    std::vector<Slot> m_slots;            // chunk i is formatted in slot i % size
    // The band being written, and the next of its chunks that a thread takes.
    const float* m_values = nullptr;
    std::uint32_t m_rows = 0;
    std::size_t m_chunks = 0;
    std::size_t m_nextChunk = 0;
    std::vector<std::jthread> m_threads;  // last: stopped and joined before the members they use go
};

}  // namespace KESTO::Solvers
