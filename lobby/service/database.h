// The lobby service's SQLite database: the schema, the two procedures the game
// calls by name, and what the admin socket reads and sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace lobby {

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (or creates) the file, ":memory:" for a private one, and applies the schema.
    bool Open(const std::string& path);

    // Runs a procedure for a player of `room`. Returns 0 and fills `out` (at most
    // outCap bytes); -3 unknown procedure, -4 input rejected, -5 output too
    // small, -6 database error.
    int32_t Exec(uint32_t room, const std::string& proc, const std::vector<uint8_t>& input, uint32_t outCap,
                 std::vector<uint8_t>& out);

    bool SetConditions(uint32_t room, uint32_t day, const std::vector<uint8_t>& record);
    struct Score {
        int64_t id;
        std::string player;
        uint32_t lake, day;
        std::vector<uint8_t> record;
    };
    std::vector<Score> Scores(uint32_t room);
    bool AddComplaint(uint32_t room, const std::string& sender, const std::string& about, const std::string& text);

private:
    std::string ProcedureSql(const std::string& proc);
    sqlite3* db_ = nullptr;
};

// The schema text (schema.sql, built in).
extern const char* const kSchemaSql;

}  // namespace lobby
