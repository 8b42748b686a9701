#pragma once
// SHA-256 computed on a thread of its own: the receiving thread only copies each piece into a
// buffer, so hashing runs beside the network and disk work instead of after it.
#include <condition_variable>
#include <cstddef>
#include <deque>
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
    // Forgets everything fed so far.
    void reset();
    // The digest of everything fed since the last reset, as lower-case hex.
    std::string hex();

private:
    struct Job {
        std::vector<char> bytes;
        bool reset = false;
        bool finish = false;
    };
    void submit(Job job);
    void run();

    std::vector<char> pending_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::string result_;
    bool have_result_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace brisvale::client_install
