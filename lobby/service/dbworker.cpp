// The lobby service's database thread.
#include "service/dbworker.h"

#include <sqlite3.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <utility>

namespace lobby {

namespace {
// Jobs run in one transaction at most; the loop's answers wait no longer.
constexpr size_t kMaxBatch = 512;
// The log is checkpointed this often.
constexpr int kCheckpointMs = 1000;
}  // namespace

DbWorker::~DbWorker() {
    Stop();
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool DbWorker::Start(const std::string& path, const Database::Limits& limits,
                     std::vector<uint32_t>& conditionRooms) {
    const bool onDisk = path != ":memory:" && !path.empty();
    if (!db_.Open(path, onDisk)) return false;
    db_.SetLimits(limits);
    conditionRooms = db_.ConditionRooms();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return false;
    thread_ = std::thread([this] { Loop(); });
    if (onDisk) checkpointer_ = std::thread([this, path] { CheckpointLoop(path); });
    return true;
}

void DbWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    stopping_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (checkpointer_.joinable()) checkpointer_.join();
}

// Copies the log into the database file now and then, from a connection of
// its own: the writer goes on appending meanwhile (a passive checkpoint
// takes no lock a writer waits for).
void DbWorker::CheckpointLoop(const std::string& path) {
    sqlite3* db = nullptr;
    // The connection finds the log only once it has read the database.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        stopping_.wait_for(lock, std::chrono::milliseconds(kCheckpointMs), [this] { return stop_; });
        lock.unlock();
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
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
