/*
 * Splits a band into chunks of rows, has a small pool of threads turn them into text and hands the
 * text to the grid file in row order. Write publishes the band under m_lock and walks the chunks
 * in order, while the threads in Run take chunk numbers, format outside the lock and mark the slot
 * formatted. Chunk i uses slot i modulo the slot count, so it can start only when the chunk that
 * held the slot before is written. The slot's state is the handover: text and failure are the
 * thread's while formatting, and Write's once formatted.
 */
#include "asciigrid/BandFormatter.h"

#include "Platform.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace KESTO::Solvers {

namespace {

constexpr unsigned mostFormattingThreads = 4;
// Slots beyond one per thread, so that a thread starts the next chunk while the one before it waits to be written.
constexpr std::size_t spareSlots = 2;

std::size_t LineRoom(const DataLineWriter& lines) { return lines.Capacity() + 2; }  // with the CR LF

}  // namespace

unsigned FormattingThreads() { return std::clamp(Platform::AvailableCores(), 1U, mostFormattingThreads); }

// With 1000 columns a line needs up to 48,002 bytes, so 2 MiB of chunk room gives 43 rows a chunk;
// four threads then share six slots.
BandFormatter::BandFormatter(const DataLineWriter& lines, std::uint32_t ncols, const FormattingPlan& plan)
    : m_lines(lines),
      m_ncols(ncols),
      m_rowsPerChunk(
          static_cast<std::uint32_t>(std::clamp<std::size_t>(plan.chunkRoom / LineRoom(lines), 1, UINT32_MAX))),
      m_threadCount(std::max(plan.threads, 1U)),
      m_slots(m_threadCount + spareSlots) {}

void BandFormatter::Start() {
    m_threads.reserve(m_threadCount);
    try {
        while (m_threads.size() < m_threadCount) {
            m_threads.emplace_back([this](const std::stop_token& stop) { Run(stop); });
        }
    } catch (const std::system_error&) {
        // Fewer threads format as well; with none the band cannot be written.
        if (m_threads.empty()) {
            throw;
        }
    }
}

void BandFormatter::Write(TextFile& file, const float* values, std::uint32_t rows) {
    if (rows == 0) {
        return;
    }
    if (m_threads.empty()) {
        Start();
    }
    // Rounded up, so that a last, shorter chunk counts: 100 rows at 43 a chunk make 3 chunks, of
    // 43, 43 and 14 rows.
    const std::size_t chunks = (std::size_t{rows} + m_rowsPerChunk - 1) / m_rowsPerChunk;
    {
        const std::scoped_lock lock(m_lock);
        m_values = values;
        m_rows = rows;
        m_chunks = chunks;
        // Every slot is free here, since the last Write or its Abandon left them so; numbering can
        // restart at slot 0.
        m_nextChunk = 0;
    }
    m_work.notify_all();
    try {
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            Slot& slot = m_slots[chunk % m_slots.size()];
            {
                std::unique_lock lock(m_lock);
                // Waits for this very chunk: a later one that is finished sooner stays in its
                // slot, which keeps the rows in order.
                m_formatted.wait(lock, [&slot] { return slot.state == SlotState::formatted; });
            }
            // A formatted slot is this thread's until it is freed.
            if (slot.failure) {
                std::rethrow_exception(std::exchange(slot.failure, nullptr));
            }
            file.WriteBlock(slot.text, slot.used, chunksInFile);
            {
                const std::scoped_lock lock(m_lock);
                slot.state = SlotState::free;
            }
            // One freed slot makes at most one more chunk ready, and all threads wait on the same
            // condition, so waking one is enough.
            m_work.notify_one();
        }
    } catch (...) {
        // The caller may free the values once the exception reaches it, so the threads must have
        // finished reading them first.
        Abandon();
        throw;
    }
    const std::scoped_lock lock(m_lock);
    m_values = nullptr;
    m_chunks = 0;
}

void BandFormatter::Abandon() noexcept {
    std::unique_lock lock(m_lock);
    // No chunk number is left below m_chunks now, so a thread that wakes finds nothing to take.
    m_chunks = m_nextChunk;
    m_formatted.wait(lock, [this] {
        return std::none_of(m_slots.begin(), m_slots.end(),
                            [](const Slot& slot) { return slot.state == SlotState::formatting; });
    });
    // Chunks already formatted but never written are dropped too; a slot left formatted would pass
    // for a chunk of the next band.
    for (Slot& slot : m_slots) {
        slot.state = SlotState::free;
        slot.failure = nullptr;
    }
    m_values = nullptr;
    m_chunks = 0;
}

void BandFormatter::Run(const std::stop_token& stop) {
    std::unique_lock lock(m_lock);
    for (;;) {
        // The lock is given up while waiting. The result is false only when a stop is requested
        // and no chunk is ready.
        const bool chunkReady = m_work.wait(lock, stop, [this] {
            return m_nextChunk < m_chunks && m_slots[m_nextChunk % m_slots.size()].state == SlotState::free;
        });
        if (!chunkReady) {
            return;
        }
        // Number, state and band are taken under one lock, so no two threads get the same chunk.
        const std::size_t chunk = m_nextChunk++;
        Slot& slot = m_slots[chunk % m_slots.size()];
        slot.state = SlotState::formatting;
        const float* values = m_values;
        const auto firstRow = static_cast<std::uint32_t>(chunk * m_rowsPerChunk);
        const std::uint32_t endRow = std::min(m_rows, firstRow + m_rowsPerChunk);
        lock.unlock();
        std::exception_ptr failure;
        try {
            Format(slot, values, firstRow, endRow);
        } catch (...) {
            // An exception that left the thread's function would end the process; it is kept in
            // the slot and raised by Write when this chunk's turn comes.
            failure = std::current_exception();
        }
        lock.lock();
        slot.failure = failure;
        slot.state = SlotState::formatted;
        m_formatted.notify_one();
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the two ends of a range of rows
void BandFormatter::Format(Slot& slot, const float* values, std::uint32_t firstRow, std::uint32_t endRow) const {
    const std::size_t room = LineRoom(m_lines);
    slot.used = 0;
    for (std::uint32_t row = firstRow; row < endRow; ++row) {
        // Grown, never shrunk: a buffer that comes back from the file keeps the size it had.
        if (slot.text.size() - slot.used < room) {
            slot.text.resize(slot.used + room);
        }
        char* end = m_lines.Append(values + std::size_t{row} * m_ncols, slot.text.data() + slot.used);
        *end++ = '\r';
        *end++ = '\n';
        slot.used = static_cast<std::size_t>(end - slot.text.data());
    }
}

}  // namespace KESTO::Solvers
