/*
 * Hashes bytes on a worker thread fed through a bounded queue of buffers. The feeder fills buffers
 * of up to 1 MiB and queues them; run() takes the jobs in order, hashes them and hands the buffers
 * back for reuse. Data, resets and the request for the digest travel in that one queue, so each
 * acts on exactly what was queued before it. pending_ and pending_size_ are touched without the
 * mutex, so calls must come from one thread at a time.
 */
#include "commands/client_install/pipelined_sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lib/sha256_hex.h"

namespace brisvale::client_install {
namespace {
constexpr std::size_t kPieceSize = 1 << 20;
constexpr std::size_t kMaxQueued = 8;  // bounds the memory held to a few MiB
}  // namespace

// worker_ is declared last, so the mutex, queue and flags exist before run() uses them.
PipelinedSha256::PipelinedSha256() : worker_([this] { run(); }) {}

PipelinedSha256::~PipelinedSha256() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The worker leaves only once the queue is empty, so jobs still queued are hashed before the
    // join returns.
    worker_.join();
}

PipelinedSha256::Buffer PipelinedSha256::take_buffer() {
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            Buffer b = std::move(spare_.back());
            spare_.pop_back();
            return b;
        }
    }
    return Buffer(new char[kPieceSize]);  // not zero-filled: every byte hashed is written first
}

void PipelinedSha256::submit(Job job) {
    std::unique_lock lock(mutex_);
    // Blocks the feeder while eight jobs wait. One condition variable serves queue room, new work
    // and the result, so each waiter tests its own condition.
    changed_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(job));
    changed_.notify_all();
}

void PipelinedSha256::submit_pending() {
    Job job;
    job.bytes = std::move(pending_);
    job.size = pending_size_;
    pending_size_ = 0;
    submit(std::move(job));
}

void PipelinedSha256::update(const char* data, std::size_t size) {
    while (size > 0) {
        if (!pending_) pending_ = take_buffer();
        // With 1,048,000 bytes pending, 1,000 more split into 576 that fill this buffer and 424
        // for the next.
        const std::size_t take = std::min(size, kPieceSize - pending_size_);
        std::memcpy(pending_.get() + pending_size_, data, take);
        pending_size_ += take;
        data += take;
        size -= take;
        if (pending_size_ == kPieceSize) submit_pending();
    }
}

int PipelinedSha256::update_from_file(int fd, const std::function<bool()>& keep_going) {
    if (pending_size_ > 0) submit_pending();  // keeps the order of what was fed
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        if (!keep_going()) return ECANCELED;
        Buffer buffer = take_buffer();
        std::size_t filled = 0;
        bool at_end = false;
        while (filled < kPieceSize) {
            const ssize_t n = ::read(fd, buffer.get() + filled, kPieceSize - filled);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Pieces already queued stay in the digest after a failed read or a cancel, until
                // reset() drops them.
                return errno;
            }
            if (n == 0) {
                at_end = true;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        // A file of exactly 2 MiB ends in a third round that reads nothing and queues nothing.
        if (filled > 0) {
            Job job;
            job.bytes = std::move(buffer);
            job.size = filled;
            submit(std::move(job));
        }
        if (at_end) return 0;
    }
}

void PipelinedSha256::reset() {
    pending_size_ = 0;
    Job job;
    job.reset = true;
    submit(std::move(job));
}

std::string PipelinedSha256::hex() {
    Job last;
    last.bytes = std::move(pending_);
    last.size = pending_size_;
    pending_size_ = 0;
    last.finish = true;
    submit(std::move(last));
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return have_result_; });
    // Cleared so that the next call waits for its own digest.
    have_result_ = false;
    return result_;
}

void PipelinedSha256::run() {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        if (job.reset) {
            EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
            continue;
        }
        // Hashed without the mutex, so the feeder can go on queueing meanwhile.
        if (job.size > 0) EVP_DigestUpdate(ctx, job.bytes.get(), job.size);
        std::string digest_text;
        if (job.finish) {
            Digest digest{};
            unsigned int len = 0;
            EVP_DigestFinal_ex(ctx, digest.data(), &len);
            // The next digest starts afresh, even without a reset() after hex().
            EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
            digest_text = sha256_hex(digest);
        }
        {
            std::lock_guard lock(mutex_);
            if (job.bytes) spare_.push_back(std::move(job.bytes));
            if (job.finish) {
                result_ = std::move(digest_text);
                have_result_ = true;
            }
        }
        if (job.finish) changed_.notify_all();
    }
    EVP_MD_CTX_free(ctx);
}

}  // namespace brisvale::client_install
