// The exported entry point: runs one command with the Windows file system and
// the progress window, and hands back the code and a message.
#include "ProgressWindow.h"
#include "Status.h"
#include "Updater.h"
#include "Win32FileSystem.h"
#include "unlha32.h"

#include <cstring>
#include <new>

static_assert(static_cast<int>(lha::Code::Ok) == UNLHA_OK);
static_assert(static_cast<int>(lha::Code::Command) == UNLHA_ERROR_COMMAND);
static_assert(static_cast<int>(lha::Code::NoFile) == UNLHA_ERROR_NO_FILE);
static_assert(static_cast<int>(lha::Code::Read) == UNLHA_ERROR_READ);
static_assert(static_cast<int>(lha::Code::Write) == UNLHA_ERROR_WRITE);
static_assert(static_cast<int>(lha::Code::NoFolder) == UNLHA_ERROR_NO_FOLDER);
static_assert(static_cast<int>(lha::Code::Name) == UNLHA_ERROR_NAME);
static_assert(static_cast<int>(lha::Code::NotArchive) == UNLHA_ERROR_NOT_ARCHIVE);
static_assert(static_cast<int>(lha::Code::TooLarge) == UNLHA_ERROR_TOO_LARGE);
static_assert(static_cast<int>(lha::Code::Cancelled) == UNLHA_ERROR_CANCELLED);
static_assert(static_cast<int>(lha::Code::Internal) == UNLHA_ERROR_INTERNAL);

namespace {

// Copies the message, cut on a character boundary if the buffer is short:
// half a double-byte character would garble whatever the caller appends.
void CopyMessage(const lha::CodePage& cp, const std::string& message, LPSTR output, DWORD outputSize)
{
    if (!output || outputSize == 0)
        return;
    size_t fits = 0;
    for (size_t i = 0; i < message.size();) {
        size_t n = cp.CharLength(message, i);
        if (i + n > outputSize - 1)
            break;
        i += n;
        fits = i;
    }
    std::memcpy(output, message.data(), fits);
    output[fits] = '\0';
}

}  // namespace

extern "C" int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize)
{
    if (output && outputSize)
        output[0] = '\0';
    lha::CodePage cp = lha::SystemCodePage();
    lha::Status status;
    try {
        if (!command) {
            status = lha::message::BadCommand("");
        } else {
            lha::Win32FileSystem fs;
            lha::ProgressWindow progress(window);
            status = lha::RunCommand(fs, cp, command, progress);
            progress.Close();
        }
    } catch (const std::bad_alloc&) {
        status = lha::message::Internal("memory");
    } catch (...) {
        status = lha::message::Internal("exception");
    }
    CopyMessage(cp, status.message, output, outputSize);
    return static_cast<int>(status.code);
}
