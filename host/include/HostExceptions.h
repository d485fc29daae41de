#pragma once

#include "HostApi.h"
#include "SystemString.h"

#include <exception>
#include <string>

// Root of the host's exception types. Every type's key function lives in the host library, so that a module's
// `catch (const BaseException&)` matches what the host and other modules raise.
class KESTO_HOST_API BaseException : public std::exception {
public:
    BaseException();
    explicit BaseException(SystemString message);
    BaseException(SystemString message, std::exception_ptr inner);
    ~BaseException() override;

    const char* what() const noexcept override;
    // The host's name of the type, for messages.
    virtual const char* TypeName() const noexcept;

    const SystemString& Message() const noexcept { return m_message; }
    const SystemString& Path() const noexcept { return m_path; }
    const std::exception_ptr& InnerException() const noexcept { return m_inner; }

protected:
    void SetPath(SystemString path);

private:
    SystemString m_message;
    SystemString m_path;
    std::exception_ptr m_inner;
    std::string m_what;
};

class KESTO_HOST_API VLIncorrectFileFormatException : public BaseException {
public:
    VLIncorrectFileFormatException();
    explicit VLIncorrectFileFormatException(SystemString message);
    ~VLIncorrectFileFormatException() override;
    const char* TypeName() const noexcept override;
};

class KESTO_HOST_API VLFileNotFoundException : public BaseException {
public:
    // The path of the file that was not found.
    explicit VLFileNotFoundException(SystemString path);
    VLFileNotFoundException(SystemString message, std::exception_ptr inner);
    ~VLFileNotFoundException() override;
    const char* TypeName() const noexcept override;
};

class KESTO_HOST_API VLOpenFileException : public BaseException {
public:
    explicit VLOpenFileException(SystemString path);
    ~VLOpenFileException() override;
    const char* TypeName() const noexcept override;
};

class KESTO_HOST_API VLReprojectionImpossibleException : public BaseException {
public:
    explicit VLReprojectionImpossibleException(SystemString message);
    ~VLReprojectionImpossibleException() override;
    const char* TypeName() const noexcept override;
};

class KESTO_HOST_API VLNotEnoughFreeDiskSpaceException : public BaseException {
public:
    VLNotEnoughFreeDiskSpaceException();
    ~VLNotEnoughFreeDiskSpaceException() override;
    const char* TypeName() const noexcept override;
};

class KESTO_HOST_API ProcessTerminatedException : public BaseException {
public:
    ProcessTerminatedException();
    ~ProcessTerminatedException() override;
    const char* TypeName() const noexcept override;
};

// The failure of a write or close of an output text file. It is not a host exception: callers that turn
// non-host failures into their own report see it as such.
class KESTO_HOST_API FileException : public std::exception {
public:
    enum class Cause { generic, diskFull };

    FileException(Cause cause, std::string path, int osError);
    ~FileException() override;

    const char* what() const noexcept override;
    Cause GetCause() const noexcept { return m_cause; }
    const std::string& GetPath() const noexcept { return m_path; }
    int OsError() const noexcept { return m_osError; }

private:
    Cause m_cause;
    std::string m_path;
    int m_osError;
    std::string m_what;
};
