// The lobby service's SQLite database: the schema, the two procedures the game
// calls by name, and what the admin socket reads and sets.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace lobby {

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (or creates) the file, ":memory:" for a private one, and applies
    // the schema. With ownCheckpoints the caller checkpoints the log itself
    // (from another connection: a commit then never waits for the disk).
    bool Open(const std::string& path, bool ownCheckpoints = false);

    // Who stored a score: the user name of the connection's hello, which
    // nothing proves, and the address it came from (dotted, IPv4).
    struct Saver {
        std::string name;
        std::string address;
    };
    // Rows kept: past a limit the oldest rows go, so that a new row is always
    // stored. Scores are kept per player of a room and per saver (the newest
    // days of a player that one user stored from one address: nobody pushes
    // out another's results, whatever name his records carry or his hello
    // claims), per address (no address spends more of the table than that)
    // and in all; complaints in all (the newest say most about who
    // misbehaves now).
    struct Limits {
        int64_t maxComplaints = 10000;
        int64_t maxScores = 100000;
        int64_t maxScoresPerPlayer = 16;
        int64_t maxScoresPerAddress = 10000;
    };
    void SetLimits(const Limits& limits) { limits_ = limits; }
    // A transaction around a batch of calls (one sync to the disk for all).
    void Begin();
    void Commit();

    // Runs a procedure for a player of `room` whose connection is `saver`.
    // Returns 0 and fills `out` (at most outCap bytes); -3 unknown
    // procedure, -4 input rejected, -5 output too small, -6 database error.
    int32_t Exec(uint32_t room, const Saver& saver, const std::string& proc, const std::vector<uint8_t>& input,
                 uint32_t outCap, std::vector<uint8_t>& out);

    bool SetConditions(uint32_t room, uint32_t day, const std::vector<uint8_t>& record);
    struct Score {
        int64_t id;
        std::string player;  // the name the record carries
        uint32_t lake, day;
        std::vector<uint8_t> record;
        std::string saver;    // the user name of the connection that stored it
        std::string address;  // where that connection came from; empty for rows stored before it was kept
    };
    std::vector<Score> Scores(uint32_t room);
    bool AddComplaint(uint32_t room, const std::string& sender, const std::string& about, const std::string& text);
    struct Complaint {
        std::string sender, about, text;
    };
    // The room's complaints, oldest first.
    std::vector<Complaint> Complaints(uint32_t room);
    // The rooms that hold stored day conditions.
    std::vector<uint32_t> ConditionRooms();

private:
    std::string ProcedureSql(const std::string& proc);
    bool DropOldScores(uint32_t room, const Saver& saver, const std::string& player);
    bool DropOldest(int64_t rows, const std::string* address);
    void Forgot(const std::string& address, int64_t rows);
    sqlite3* db_ = nullptr;
    Limits limits_;
    int64_t scores_ = 0;  // rows of the scores table
    std::unordered_map<std::string, int64_t> scoresFrom_;  // its rows per saver's address
};

// The schema text (schema.sql, built in).
extern const char* const kSchemaSql;

}  // namespace lobby
