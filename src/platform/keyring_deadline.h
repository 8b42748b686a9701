#pragma once
// The time one credential-store operation may wait for the keyring. D-Bus itself gives a call 25 s
// and a hung keyring daemon (one that holds its bus name and never answers) costs that on each of
// the several calls an operation makes, so every libsecret call of an operation takes this
// deadline's cancellable: a timer thread cancels it once the time is up, which ends the call
// wherever it waits (libsecret's sync calls run their own loop, so no main loop is needed).
// For the credential store's own files only.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace brisvale::platform {

class KeyringDeadline {
public:
    explicit KeyringDeadline(std::chrono::milliseconds limit);
    ~KeyringDeadline();
    KeyringDeadline(const KeyringDeadline&) = delete;
    KeyringDeadline& operator=(const KeyringDeadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    // True once the time ran out (and the cancellable was cancelled).
    bool passed() const { return passed_.load(); }

private:
    GCancellable* cancellable_;
    std::atomic<bool> passed_{false};
    std::jthread timer_;  // last: it uses the members above
};

}  // namespace brisvale::platform
