#pragma once
// An open file descriptor with one owner, closed when the owner goes.
namespace brisvale {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes `fd` over; a negative value (a failed open) holds nothing.
    explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Closes what it holds and takes `fd` over instead. errno is left as it was, so that the
    // errno of a failed open handed in here can still be read.
    void reset(int fd = -1) noexcept;

    // Gives the descriptor up without closing it (to a FILE that will close it); it holds nothing after.
    int release() noexcept;

    // Closes it now: 0, or the errno of a failed close, which may be the first word of a write the
    // file system could not keep. Holding nothing, it answers 0.
    int close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace brisvale
