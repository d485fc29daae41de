#pragma once

#include <cpl_error.h>
#include <cpl_port.h>

#include <string>
#include <string_view>

namespace kesto::engine {

// Collects the failures that GDAL reports on this thread while it lives, instead of letting GDAL print them, so
// that they can become the text of the exception raised for the operation.
class GdalErrorCapture {
public:
    GdalErrorCapture();
    GdalErrorCapture(const GdalErrorCapture&) = delete;
    GdalErrorCapture& operator=(const GdalErrorCapture&) = delete;
    ~GdalErrorCapture();

    // The failure messages in the order GDAL reported them, joined by "; "; empty when there was none.
    const std::string& Message() const { return m_message; }
    // True when GDAL ran out of memory (CPLE_OutOfMemory): what it gave since is no fact about the file.
    bool OutOfMemory() const { return m_outOfMemory; }

private:
    static void CPL_STDCALL Collect(CPLErr level, CPLErrorNum number, const char* message);

    std::string m_message;
    bool m_outOfMemory = false;
};

// Raises a BaseException with `what`, followed by GDAL's messages when it reported any.
[[noreturn]] void RaiseFailure(std::string_view what, const GdalErrorCapture& errors);
[[noreturn]] void RaiseFailure(std::string_view what);

// Names a path for messages.
std::string Quoted(std::string_view text);

}  // namespace kesto::engine
