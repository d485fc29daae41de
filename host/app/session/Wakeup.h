#pragma once

namespace gridexport {

// A descriptor that becomes readable once Signal is called, and stays so: a thread waiting in poll(2) wakes at
// once. Signal is safe in a signal handler.
class Wakeup {
public:
    Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    ~Wakeup();

    void Signal() const noexcept;
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace gridexport
