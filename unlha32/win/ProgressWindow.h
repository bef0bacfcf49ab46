// The progress window of a long Unlha() call, and its cancel button.
//
// Threads. The calling thread does the archiving and pumps no messages at
// all, so nothing can re-enter the program's window procedure. The window
// lives on a thread of its own with its own message loop (as the shell's
// progress dialog does) and appears only once the call has run for half a
// second. The owner is disabled for the whole call, from the calling thread
// (EnableWindow sends WM_ENABLE, which a busy thread would never answer if
// another thread sent it), so no click or drop reaches the program; it is
// enabled again, and the window destroyed and its thread joined, before
// Unlha() returns. The window is shown without activation: activating it
// would send WM_NCACTIVATE to the owner's thread, which is not listening.
// Work and window share only atomics and a mutex-guarded member name; the
// work's calls come from any of the packing threads, one at a time, and the
// name is that of the member whose turn it is in the archive.
#pragma once

#include "Sync.h"
#include "Updater.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace lha {

class ProgressWindow : public Progress {
public:
    // A null owner means no window at all (and nothing disabled).
    explicit ProgressWindow(HWND owner);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void Start(uint64_t totalBytes) override { total_ = totalBytes; }
    void BeginMember(const std::string& storedPath) override;
    void Advance(uint64_t bytes) override { done_ += bytes; }
    bool Cancelled() override { return cancelled_; }

    // Ends the window; called before the caller sees the result.
    void Close();

private:
    void Run();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate(HWND window);
    void Refresh();

    HWND owner_;
    bool ownerWasEnabled_ = false;
    std::atomic<uint64_t> total_{0};
    std::atomic<uint64_t> done_{0};
    std::atomic<bool> cancelled_{false};
    Mutex nameMutex_;
    std::string name_;           // ANSI, as stored
    HANDLE finished_ = nullptr;  // set when the work is over
    std::thread thread_;

    // Owned by the window thread.
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND bar_ = nullptr;
    HWND button_ = nullptr;
    HFONT font_ = nullptr;
    std::string shownName_;
};

}  // namespace lha
