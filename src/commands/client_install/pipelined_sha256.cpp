#include "commands/client_install/pipelined_sha256.h"

#include <openssl/evp.h>

#include <cstring>

#include "lib/sha256_hex.h"

namespace brisvale::client_install {
namespace {
constexpr std::size_t kPieceSize = 1 << 20;
constexpr std::size_t kMaxQueued = 8;  // bounds the memory held to a few MiB
}  // namespace

PipelinedSha256::PipelinedSha256() : worker_([this] { run(); }) { pending_.reserve(kPieceSize); }

PipelinedSha256::~PipelinedSha256() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void PipelinedSha256::submit(Job job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(job));
    changed_.notify_all();
}

void PipelinedSha256::update(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, kPieceSize - pending_.size());
        pending_.insert(pending_.end(), data, data + take);
        data += take;
        size -= take;
        if (pending_.size() == kPieceSize) {
            Job job;
            job.bytes.swap(pending_);
            pending_.reserve(kPieceSize);
            submit(std::move(job));
        }
    }
}

void PipelinedSha256::reset() {
    pending_.clear();
    Job job;
    job.reset = true;
    submit(std::move(job));
}

std::string PipelinedSha256::hex() {
    Job last;
    last.bytes.swap(pending_);
    pending_.reserve(kPieceSize);
    last.finish = true;
    submit(std::move(last));
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return have_result_; });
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
        EVP_DigestUpdate(ctx, job.bytes.data(), job.bytes.size());
        if (job.finish) {
            Digest digest{};
            unsigned int len = 0;
            EVP_DigestFinal_ex(ctx, digest.data(), &len);
            EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
            {
                std::lock_guard lock(mutex_);
                result_ = sha256_hex(digest);
                have_result_ = true;
            }
            changed_.notify_all();
        }
    }
    EVP_MD_CTX_free(ctx);
}

}  // namespace brisvale::client_install
