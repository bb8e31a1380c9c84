// SQLite side of the lobby service.
#include "service/database.h"

#include <sqlite3.h>

#include <cstring>

namespace lobby {

namespace {

// Stores scores, complaints and room conditions in SQLite and runs two procedures whose SQL is
// itself read from a table. Open has to succeed before the other calls: it adds missing score
// columns, applies the schema and counts the stored scores. Exec checks the input, binds it and,
// after storing a score, has DropOldScores trim the table. scores_ and scoresFrom_ mirror the row
// counts in all and per address, so code that adds or deletes scores must adjust them as well.
// Each statement sits in a Stmt, which finalizes it on every way out.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    // Finalizing a null statement does nothing, so a Stmt whose prepare failed needs no special
    // case.
    ~Stmt() { sqlite3_finalize(s); }
};

uint32_t Le32(const uint8_t* p) {
    // Built from single bytes because the fields need not be aligned: the lake number starts at
    // offset 34. The caller makes sure that four bytes are there.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Layout of the room-conditions answer the game reads: records from offset 7,
// the record count in byte 28 (inside the first record, whose byte 21 the
// count replaces).
constexpr size_t kCondStart = 7, kCondCountAt = 28, kCondRecord = 25, kMaxDays = 4;
// The score record: u32 7, u32 room, name (26 bytes), u32 lake, ..., day at 54.
constexpr size_t kScoreRecord = 128, kScoreName = 8, kScoreNameMax = 26, kScoreLake = 34, kScoreDay = 54;
constexpr uint32_t kScoreVersion = 7;

}  // namespace

Database::~Database() {
    if (db_) sqlite3_close(db_);
}

// Meant for one call per object: a second would overwrite db_ and add the stored rows to scores_
// again.
bool Database::Open(const std::string& path, bool ownCheckpoints) {
    // SQLite usually hands out a handle even when opening fails; it stays in db_ for the
    // destructor to close.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return false;
    // A commit appends to the write-ahead log without waiting for the disk;
    // the log is synced at its checkpoints (a crash keeps the file whole).
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // With 0, commits on this connection no longer start checkpoints, so the log grows until the
    // caller runs one.
    if (ownCheckpoints) sqlite3_wal_autocheckpoint(db_, 0);
    // A file of an earlier layout gets the columns it lacks: its rows count as
    // saved by the player each names, from no address (a quota no connection
    // spends).
    struct Added {
        const char* column;
        const char* sql;
    } const added[] = {
        {"saver", "ALTER TABLE scores ADD COLUMN saver TEXT NOT NULL DEFAULT ''; UPDATE scores SET saver = player"},
        {"address", "ALTER TABLE scores ADD COLUMN address TEXT NOT NULL DEFAULT ''"},
    };
    Stmt hasScores;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'scores'", -1,
                           &hasScores.s, nullptr) != SQLITE_OK)
        return false;
    // A new file has no scores table yet and skips this; ALTER TABLE would fail on it. The schema
    // below follows in both cases.
    if (sqlite3_step(hasScores.s) == SQLITE_ROW)
        for (const Added& a : added) {
            Stmt has;
            const std::string probe = std::string("SELECT ") + a.column + " FROM scores LIMIT 0";
            // The probe is prepared but not run: preparing fails when the column is missing, and
            // that failure is what triggers the ALTER.
            if (sqlite3_prepare_v2(db_, probe.c_str(), -1, &has.s, nullptr) != SQLITE_OK &&
                sqlite3_exec(db_, a.sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                return false;
        }
    if (sqlite3_exec(db_, kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Stmt count;
    if (sqlite3_prepare_v2(db_, "SELECT address, COUNT(*) FROM scores GROUP BY address", -1, &count.s, nullptr) !=
        SQLITE_OK)
        return false;
    int rc;
    // Rows already in the file count towards the quotas: three from one address and two with an
    // empty one give scores_ = 5 and two map entries.
    while ((rc = sqlite3_step(count.s)) == SQLITE_ROW) {
        const unsigned char* a = sqlite3_column_text(count.s, 0);
        const int64_t rows = sqlite3_column_int64(count.s, 1);
        scoresFrom_[a ? reinterpret_cast<const char*>(a) : ""] = rows;
        scores_ += rows;
    }
    // Another code means that the groups were not all read, and the quotas would then start from
    // counts that are too low.
    return rc == SQLITE_DONE;
}

void Database::Begin() { sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); }

void Database::Commit() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

// A missing row, a null text and a failed prepare all give an empty string, which Exec reports as
// -3.
std::string Database::ProcedureSql(const std::string& proc) {
    Stmt st;
    if (sqlite3_prepare_v2(db_, "SELECT sql FROM procedures WHERE name = ?1", -1, &st.s, nullptr) != SQLITE_OK)
        return {};
    sqlite3_bind_text(st.s, 1, proc.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st.s) != SQLITE_ROW) return {};
    const unsigned char* t = sqlite3_column_text(st.s, 0);
    return t ? reinterpret_cast<const char*>(t) : "";
}

int32_t Database::Exec(uint32_t room, const Saver& saver, const std::string& proc,
                       const std::vector<uint8_t>& in, uint32_t outCap, std::vector<uint8_t>& out) {
    out.clear();
    std::string sql = ProcedureSql(proc);
    if (sql.empty()) return -3;
    Stmt st;
    // The text comes from the procedures table, so the parameter positions bound below have to
    // agree with what is stored there.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) return -6;
    if (proc == "P_GetRoomConditions") {
        if (in.size() != 4) return -4;
        // The answer has a fixed size of 7 + 4 * 25 = 107 bytes however many days are stored;
        // slots without a record stay zero.
        if (outCap < kCondStart + kMaxDays * kCondRecord) return -5;
        sqlite3_bind_int64(st.s, 1, Le32(in.data()));
        out.assign(kCondStart + kMaxDays * kCondRecord, 0);
        size_t n = 0;
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW && n < kMaxDays) {
            // The size is checked before the copy, which reads exactly kCondRecord bytes. The
            // third record (n = 2) lands at 7 + 2 * 25 = 57.
            if (sqlite3_column_bytes(st.s, 0) != static_cast<int>(kCondRecord)) return -6;
            std::memcpy(out.data() + kCondStart + n * kCondRecord, sqlite3_column_blob(st.s, 0), kCondRecord);
            ++n;
        }
        // The loop steps before it tests `n`, so with a fifth row it ends while rc is still
        // SQLITE_ROW. That row is ignored and is not an error.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return -6;
        // Has to follow the copies: byte 28 is byte 21 of the first record, which would otherwise
        // overwrite the count.
        out[kCondCountAt] = static_cast<uint8_t>(n);
        return 0;
    }
    if (proc == "P_Kovra3D_PreSaveScore") {
        // The size test stands first because the reads after it, here and below, rely on all 128
        // bytes being there.
        if (in.size() != kScoreRecord || Le32(in.data()) != kScoreVersion || Le32(in.data() + 4) != room) return -4;
        const char* name = reinterpret_cast<const char*>(in.data() + kScoreName);
        // A result of 26 means that the field holds no terminating zero, so accepted names have 1
        // to 25 bytes.
        size_t nameLen = strnlen(name, kScoreNameMax);
        if (nameLen == kScoreNameMax || nameLen == 0) return -4;
        // Checked before the insert, so that a call refused with -5 leaves no row behind.
        if (outCap < 4) return -5;
        sqlite3_bind_int64(st.s, 1, room);
        sqlite3_bind_text(st.s, 2, name, static_cast<int>(nameLen), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st.s, 3, Le32(in.data() + kScoreLake));
        sqlite3_bind_int64(st.s, 4, in[kScoreDay]);
        sqlite3_bind_blob(st.s, 5, in.data(), static_cast<int>(in.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.s, 6, saver.name.data(), static_cast<int>(saver.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.s, 7, saver.address.data(), static_cast<int>(saver.address.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return -6;
        // The new row is counted before the trimming, which compares these counters with the
        // limits and lowers them for the rows it deletes.
        ++scores_;
        ++scoresFrom_[saver.address];
        const uint32_t id = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
        if (!DropOldScores(room, saver, std::string(name, nameLen))) return -6;
        // The low 32 bits of the row id, low byte first: id 258 is answered as 02 01 00 00.
        out = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
               static_cast<uint8_t>(id >> 24)};
        return 0;
    }
    return -3;  // listed in the table but not known to this service
}

// The rows of the player that the saver stored past their quota, then the
// saver's address's rows past its quota, then the rows past the quota in
// all, oldest first. The rows are counted here (in all and per address):
// ids only grow, but the quotas leave gaps between them.
bool Database::DropOldScores(uint32_t room, const Saver& saver, const std::string& player) {
    const auto bindText = [](Stmt& st, int at, const std::string& text) {
        sqlite3_bind_text(st.s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    };
    Stmt own;
    // The subquery finds the newest row beyond the quota, and that row and the older ones go. With
    // a quota of 16 and 17 matching rows it yields the oldest; with 16 or fewer it yields NULL,
    // and the comparison deletes nothing.
    if (sqlite3_prepare_v2(db_,
                           "DELETE FROM scores WHERE room = ?1 AND saver = ?2 AND address = ?3 AND player = ?4 AND "
                           "id <= (SELECT id FROM scores WHERE room = ?1 AND saver = ?2 AND address = ?3 AND "
                           "player = ?4 ORDER BY id DESC LIMIT 1 OFFSET ?5)",
                           -1, &own.s, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(own.s, 1, room);
    bindText(own, 2, saver.name);
    bindText(own, 3, saver.address);
    bindText(own, 4, player);
    sqlite3_bind_int64(own.s, 5, limits_.maxScoresPerPlayer);
    if (sqlite3_step(own.s) != SQLITE_DONE) return false;
    // sqlite3_changes reports on the latest finished DELETE, so it is read before another
    // statement changes rows.
    Forgot(saver.address, sqlite3_changes(db_));
    // Read after the first trim, so that just the remaining surplus is dropped: 10001 rows against
    // a limit of 10000 lose one. The total below is likewise compared after this step has lowered
    // it.
    const int64_t fromThere = scoresFrom_[saver.address];
    if (fromThere > limits_.maxScoresPerAddress && !DropOldest(fromThere - limits_.maxScoresPerAddress, &saver.address))
        return false;
    return scores_ <= limits_.maxScores || DropOldest(scores_ - limits_.maxScores, nullptr);
}

// Drops the `rows` oldest scores (of `address`, when given) and counts them
// out of their addresses'.
bool Database::DropOldest(int64_t rows, const std::string* address) {
    Stmt st;
    // RETURNING names the address of each deleted row, because a trim of the whole table can hit
    // several addresses and each count must fall by its own share.
    const char* sql = address ? "DELETE FROM scores WHERE id IN (SELECT id FROM scores WHERE address = ?2 ORDER BY id "
                                "LIMIT ?1) RETURNING address"
                              : "DELETE FROM scores WHERE id IN (SELECT id FROM scores ORDER BY id LIMIT ?1) RETURNING "
                                "address";
    if (sqlite3_prepare_v2(db_, sql, -1, &st.s, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_int64(st.s, 1, rows);
    if (address) sqlite3_bind_text(st.s, 2, address->data(), static_cast<int>(address->size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const unsigned char* a = sqlite3_column_text(st.s, 0);
        Forgot(a ? reinterpret_cast<const char*>(a) : "", 1);
    }
    // Stopping on an error makes the trim fail, which Exec passes on as -6.
    return rc == SQLITE_DONE;
}

// `rows` of the address's scores are gone.
void Database::Forgot(const std::string& address, int64_t rows) {
    scores_ -= rows;
    const auto it = scoresFrom_.find(address);
    if (it == scoresFrom_.end()) return;
    it->second -= rows;
    // An address without rows leaves the map, so the map does not grow with addresses whose scores
    // are all gone.
    if (it->second <= 0) scoresFrom_.erase(it);
}

bool Database::SetConditions(uint32_t room, uint32_t day, const std::vector<uint8_t>& record) {
    // These limits match the answer built in Exec: a record of another size would make it return
    // -6, and it has slots for four days.
    if (record.size() != kCondRecord || day < 1 || day > kMaxDays) return false;
    Stmt st;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO room_conditions (room, day, record) VALUES (?1, ?2, ?3)",
                           -1, &st.s, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st.s, 1, room);
    sqlite3_bind_int64(st.s, 2, day);
    sqlite3_bind_blob(st.s, 3, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

// A failed prepare gives an empty list, just like a room without scores.
std::vector<Database::Score> Database::Scores(uint32_t room) {
    std::vector<Score> v;
    Stmt st;
    if (sqlite3_prepare_v2(db_, "SELECT id, player, lake, day, record, saver, address FROM scores WHERE room = ?1 "
                           "ORDER BY id",
                           -1, &st.s, nullptr) != SQLITE_OK)
        return v;
    sqlite3_bind_int64(st.s, 1, room);
    const auto text = [&st](int column) {
        const unsigned char* t = sqlite3_column_text(st.s, column);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        Score s;
        s.id = sqlite3_column_int64(st.s, 0);
        s.player = text(1);
        s.lake = static_cast<uint32_t>(sqlite3_column_int64(st.s, 2));
        s.day = static_cast<uint32_t>(sqlite3_column_int64(st.s, 3));
        const uint8_t* b = static_cast<const uint8_t*>(sqlite3_column_blob(st.s, 4));
        // The blob belongs to SQLite and lasts until the next step, so its bytes are copied. An
        // empty blob comes as null with size 0, which makes an empty range.
        s.record.assign(b, b + sqlite3_column_bytes(st.s, 4));
        s.saver = text(5);
        s.address = text(6);
        v.push_back(std::move(s));
    }
    return v;
}

bool Database::AddComplaint(uint32_t room, const std::string& sender, const std::string& about,
                            const std::string& text) {
    Stmt st;
    if (sqlite3_prepare_v2(db_, "INSERT INTO complaints (room, sender, about, text) VALUES (?1, ?2, ?3, ?4)", -1,
                           &st.s, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st.s, 1, room);
    sqlite3_bind_text(st.s, 2, sender.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 3, about.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 4, text.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st.s) != SQLITE_DONE) return false;
    // Ids only grow: those more than the limit below the newest are the oldest.
    Stmt old;
    if (sqlite3_prepare_v2(db_, "DELETE FROM complaints WHERE id <= ?1", -1, &old.s, nullptr) != SQLITE_OK)
        return false;
    // With the default limit and a newest id of 10050, ids up to 50 go and 51 to 10050 stay. Below
    // the limit the bound is zero or negative and matches no row. The id is that of the insert
    // above, so no other insert may come between.
    sqlite3_bind_int64(old.s, 1, sqlite3_last_insert_rowid(db_) - limits_.maxComplaints);
    return sqlite3_step(old.s) == SQLITE_DONE;
}

std::vector<Database::Complaint> Database::Complaints(uint32_t room) {
    std::vector<Complaint> v;
    Stmt st;
    if (sqlite3_prepare_v2(db_, "SELECT sender, about, text FROM complaints WHERE room = ?1 ORDER BY id", -1, &st.s,
                           nullptr) != SQLITE_OK)
        return v;
    sqlite3_bind_int64(st.s, 1, room);
    const auto text = [&st](int column) {
        const unsigned char* t = sqlite3_column_text(st.s, column);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    while (sqlite3_step(st.s) == SQLITE_ROW) v.push_back(Complaint{text(0), text(1), text(2)});
    return v;
}

std::vector<uint32_t> Database::ConditionRooms() {
    std::vector<uint32_t> v;
    Stmt st;
    // DISTINCT gives a room once even when several of its days are stored; the query sets no
    // order.
    if (sqlite3_prepare_v2(db_, "SELECT DISTINCT room FROM room_conditions", -1, &st.s, nullptr) != SQLITE_OK) return v;
    while (sqlite3_step(st.s) == SQLITE_ROW) v.push_back(static_cast<uint32_t>(sqlite3_column_int64(st.s, 0)));
    return v;
}

}  // namespace lobby
