-- Lobby service database: rooms' per-day conditions, uploaded scores, player
-- complaints, and the SQL of the two stored procedures the game calls by name.
-- Every statement is run with bound parameters only.
CREATE TABLE IF NOT EXISTS room_conditions (
    room   INTEGER NOT NULL,
    day    INTEGER NOT NULL CHECK (day BETWEEN 1 AND 4),
    record BLOB    NOT NULL CHECK (length(record) = 25),
    PRIMARY KEY (room, day)
);
-- player is the name the record carries (a host stores every player's day);
-- saver the user name of the connection that stored it, address where that
-- connection came from.
CREATE TABLE IF NOT EXISTS scores (
    id      INTEGER PRIMARY KEY AUTOINCREMENT,
    room    INTEGER NOT NULL,
    player  TEXT    NOT NULL,
    lake    INTEGER NOT NULL,
    day     INTEGER NOT NULL,
    record  BLOB    NOT NULL,
    saver   TEXT    NOT NULL,
    address TEXT    NOT NULL
);
-- A saver's rows of a player in a room, and an address's rows, newest last
-- (the quotas keep the newest: no client's saves push out another's).
DROP INDEX IF EXISTS scores_by_player;
DROP INDEX IF EXISTS scores_by_saver;
CREATE INDEX IF NOT EXISTS scores_by_source ON scores (room, saver, address, player, id);
CREATE INDEX IF NOT EXISTS scores_by_address ON scores (address, id);
CREATE TABLE IF NOT EXISTS complaints (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    room   INTEGER NOT NULL,
    sender TEXT    NOT NULL,
    about  TEXT    NOT NULL,
    text   TEXT    NOT NULL
);
CREATE TABLE IF NOT EXISTS procedures (
    name TEXT PRIMARY KEY,
    sql  TEXT NOT NULL
);
-- ?1 room number. At most four days.
INSERT OR REPLACE INTO procedures VALUES ('P_GetRoomConditions',
    'SELECT record FROM room_conditions WHERE room = ?1 ORDER BY day LIMIT 4');
-- ?1 room, ?2 player name, ?3 lake id, ?4 tournament day, ?5 the whole 128-byte record,
-- ?6 the saving connection's user name, ?7 its address.
INSERT OR REPLACE INTO procedures VALUES ('P_Kovra3D_PreSaveScore',
    'INSERT INTO scores (room, player, lake, day, record, saver, address) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)');
