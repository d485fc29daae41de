#pragma once

#include "CancelRequest.h"
#include "Wakeup.h"

#include <thread>

namespace gridexport {

// Whether the end of `descriptor` is a driving program's word: a pipe, a socket or a terminal, whose end comes when
// the other side closes it. The end of /dev/null or of a regular file comes at once and says nothing.
bool EndOfInputCancels(int descriptor);

// Watches a descriptor (the standard input of the progress mode): a line or the end of file requests `cancel`,
// so that a driving program can cancel without signals. A descriptor that is not open, or whose end says nothing
// (see EndOfInputCancels), is not watched.
class InputCancel {
public:
    InputCancel(int descriptor, CancelRequest& cancel);
    InputCancel(const InputCancel&) = delete;
    InputCancel& operator=(const InputCancel&) = delete;
    ~InputCancel();

    bool Watching() const { return m_thread.joinable(); }

private:
    void Watch();

    const int m_descriptor;
    CancelRequest& m_cancel;
    Wakeup m_stop;
    std::thread m_thread;
};

}  // namespace gridexport
