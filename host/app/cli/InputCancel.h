#pragma once

#include "CancelRequest.h"
#include "Wakeup.h"

#include <thread>

namespace gridexport {

// Watches a descriptor (the standard input of the progress mode): a line or the end of file requests `cancel`,
// so that a driving program can cancel without signals. A descriptor that is not open is not watched.
class InputCancel {
public:
    InputCancel(int descriptor, CancelRequest& cancel);
    InputCancel(const InputCancel&) = delete;
    InputCancel& operator=(const InputCancel&) = delete;
    ~InputCancel();

private:
    void Watch();

    const int m_descriptor;
    CancelRequest& m_cancel;
    Wakeup m_stop;
    std::thread m_thread;
};

}  // namespace gridexport
