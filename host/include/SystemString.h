#pragma once

#include "HostApi.h"

#include <memory>
#include <string>
#include <string_view>

// The host's text at the plug-in boundary: UTF-16, and either null or a (possibly empty) text. Copies share one
// immutable buffer, so a copy is cheap and a text never changes under a reader.
class KESTO_HOST_API SystemString {
public:
    SystemString() = default;
    SystemString(const char16_t* text);  // NOLINT(google-explicit-constructor): host texts convert like literals
    SystemString(std::u16string text);   // NOLINT(google-explicit-constructor)

    static SystemString Null() { return {}; }
    static SystemString FromUtf8(std::string_view text);

    bool IsNull() const { return !m_text; }
    bool IsNullOrEmpty() const { return !m_text || m_text->empty(); }

    // The code units; empty for a null text.
    const std::u16string& Str() const;
    std::string ToUtf8() const;
    void swap(SystemString& other) noexcept { m_text.swap(other.m_text); }

    friend bool operator==(const SystemString& a, const SystemString& b);

private:
    std::shared_ptr<const std::u16string> m_text;
};

// UTF-16 to UTF-8 and back; an unpaired surrogate or a broken sequence becomes U+FFFD.
KESTO_HOST_API std::string Utf16ToUtf8(std::u16string_view text);
KESTO_HOST_API std::u16string Utf8ToUtf16(std::string_view text);
