// The lobby service's database thread.
#include "service/dbworker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace lobby {

namespace {
// Jobs run in one transaction at most; the loop's answers wait no longer.
constexpr size_t kMaxBatch = 512;
}  // namespace

DbWorker::~DbWorker() {
    Stop();
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool DbWorker::Start(const std::string& path, const Database::Limits& limits) {
    if (!db_.Open(path)) return false;
    db_.SetLimits(limits);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return false;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void DbWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void DbWorker::Post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::vector<DbWorker::Done> DbWorker::TakeDone() {
    uint64_t count;
    while (read(wakeFd_, &count, sizeof count) > 0) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(done_, {});
}

size_t DbWorker::Queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size() + running_;
}

void DbWorker::Loop() {
    std::vector<Job> batch;
    std::vector<Done> answers;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping with nothing left
            while (!jobs_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(jobs_.front()));
                jobs_.pop_front();
            }
            running_ = batch.size();
        }
        // One transaction for the batch: one sync to the disk, not one a job.
        db_.Begin();
        for (Job& job : batch)
            if (Done d = job(db_)) answers.push_back(std::move(d));
        db_.Commit();
        batch.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = 0;
            for (Done& d : answers) done_.push_back(std::move(d));
        }
        answers.clear();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

}  // namespace lobby
