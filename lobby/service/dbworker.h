// The lobby service's database thread: every read and write of the SQLite
// database runs here, in the order posted, so that a client whose requests
// are slow to store never holds up the service loop. Jobs that arrive
// together run in one transaction; what a job has to say back (an answer to
// a client, an admin line) is handed to the loop, which is woken through a
// descriptor it polls. A database on disk is checkpointed by a thread of its
// own, so that no job waits for the disk's syncs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/database.h"

namespace lobby {

class DbWorker {
public:
    // Runs on the service loop once its job is done (may be empty).
    using Done = std::function<void()>;
    // Runs on the database thread.
    using Job = std::function<Done(Database&)>;

    DbWorker() = default;
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    // Opens the database (on the calling thread), tells the rooms that hold
    // day conditions, and starts the thread.
    bool Start(const std::string& path, const Database::Limits& limits, std::vector<uint32_t>& conditionRooms);
    // Runs what is still queued, then ends the thread.
    void Stop();
    void Post(Job job);
    // Readable while finished jobs wait for TakeDone.
    int WakeFd() const { return wakeFd_; }
    // The finished jobs' answers, in the order the jobs were posted.
    std::vector<Done> TakeDone();
    // Jobs posted and not finished yet.
    size_t Queued() const;

private:
    void Loop();
    void CheckpointLoop(const std::string& path);

    Database db_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stopping_;  // wakes the checkpointer to end
    std::deque<Job> jobs_;
    size_t running_ = 0;
    std::vector<Done> done_;
    bool stop_ = false;
    int wakeFd_ = -1;
    std::thread checkpointer_;
};

}  // namespace lobby
