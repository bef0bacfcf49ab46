// Exceptions of the form layer. Every error that reaches the user through the
// application's standard exception display is one of these; the display shows
// Message() followed by a full stop.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A settings file that cannot be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A file-system operation that failed with a Windows error code; the text is
// the one the user sees for that code (see InOutErrorText).
class EInOutError : public Exception {
public:
    explicit EInOutError(unsigned long code);
};

// The full path of fileName, resolved against the current directory (of its
// drive, for a bare "D:"), at whatever length; empty when the system cannot
// resolve it.
std::string ExpandFileName(const std::string& fileName);

// "ﾌｧｲﾙが見つかりません" for 2, "不正なﾌｧｲﾙ名です" for 3, "ﾌｧｲﾙへのｱｸｾｽが拒否されました" for 5,
// "I/O ｴﾗｰ (N)" for any other code.
std::string InOutErrorText(unsigned long code);
