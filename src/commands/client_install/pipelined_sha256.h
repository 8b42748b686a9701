#pragma once
// SHA-256 computed on a thread of its own: the feeding thread only fills buffers (copying a
// received piece, or reading a file straight into them), so hashing runs beside the network and
// disk work instead of after it. Buffers are used again once hashed.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brisvale::client_install {

class PipelinedSha256 {
public:
    PipelinedSha256();
    ~PipelinedSha256();
    PipelinedSha256(const PipelinedSha256&) = delete;
    PipelinedSha256& operator=(const PipelinedSha256&) = delete;

    void update(const char* data, std::size_t size);
    // Feeds the open file `fd` from its offset to its end, read in large pieces into the hashing
    // buffers without a further copy; `keep_going` is asked before each piece. Answers 0, the
    // errno of a failed read, or ECANCELED when `keep_going` said no.
    int update_from_file(int fd, const std::function<bool()>& keep_going);
    // Forgets everything fed so far.
    void reset();
    // The digest of everything fed since the last reset, as lower-case hex.
    std::string hex();

private:
    using Buffer = std::unique_ptr<char[]>;
    struct Job {
        Buffer bytes;
        std::size_t size = 0;
        bool reset = false;
        bool finish = false;
    };
    Buffer take_buffer();
    void submit(Job job);
    void submit_pending();
    void run();

    Buffer pending_;
    std::size_t pending_size_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<Buffer> spare_;
    std::string result_;
    bool have_result_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace brisvale::client_install
