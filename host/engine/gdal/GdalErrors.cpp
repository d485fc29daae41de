/*
 * Turns the failures GDAL reports into exception text: a capture installs its own handler with
 * itself as user data, the static callback finds the capture again through that pointer, and
 * RaiseFailure appends what was gathered to the caller's words. GDAL keeps these handlers in a
 * stack per thread, so captures must end in reverse order of their start, on the thread that began
 * them.
 */
#include "GdalErrors.h"

#include "HostExceptions.h"
#include "SystemString.h"

namespace kesto::engine {

GdalErrorCapture::GdalErrorCapture() { CPLPushErrorHandlerEx(&GdalErrorCapture::Collect, this); }

GdalErrorCapture::~GdalErrorCapture() { CPLPopErrorHandler(); }

void CPL_STDCALL GdalErrorCapture::Collect(CPLErr level, CPLErrorNum number, const char* message) {
    if (level < CE_Failure || message == nullptr) {
        return;
    }
    auto* capture = static_cast<GdalErrorCapture*>(CPLGetErrorHandlerUserData());
    // Noted before the repeat check, so that a shortage counts even when its text is already held.
    capture->m_outOfMemory = capture->m_outOfMemory || number == CPLE_OutOfMemory;
    // GDAL often repeats one failure on its way up; one mention is enough.
    if (capture->m_message.find(message) != std::string::npos) {
        return;
    }
    if (!capture->m_message.empty()) {
        capture->m_message += "; ";
    }
    capture->m_message += message;
}

void RaiseFailure(std::string_view what, const GdalErrorCapture& errors) {
    std::string text(what);
    if (!errors.Message().empty()) {
        text += ": ";
        text += errors.Message();
    }
    throw BaseException(SystemString::FromUtf8(text));
}

void RaiseFailure(std::string_view what) { throw BaseException(SystemString::FromUtf8(what)); }

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

}  // namespace kesto::engine
