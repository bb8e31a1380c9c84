// The library's files and volumes. GSFile is a thin file over the C runtime's
// stdio. A name is looked for on disk first and then in the registered
// volumes: ".gsv" pack files (many members behind a hashed directory) or plain
// directories, searched in priority order (highest first). A name of the form
// "volume|member" opens one member of one volume. The volume list is shared by
// the whole process and guarded by one critical section.
#pragma once

#include <cstdio>
#include <string>

#include "platform/basetypes.h"

// ---- volume file layout ------------------------------------------------------
inline constexpr char GSV_MAGIC[9] = "GSVolume";  // with its terminating zero
inline constexpr u16 GSV_VERSION = 2000;          // newest version read (24-byte names)
inline constexpr u32 GSV_HEADER_SIZE = 41;        // magic, version, count, positions, weights
inline constexpr u32 GSV_NAME_FIELD_OLD = 13;     // member name field below version 2000
inline constexpr u32 GSV_NAME_FIELD = 24;         // member name field of version 2000
inline constexpr u32 GSV_PATH_SIZE = 300;         // a volume's path, with its NUL

// One directory entry of a pack file.
struct GSVolumeEntry {
    u32 hash;
    u32 offset;  // of the member's header in the pack file
};

// One registered volume: a pack file or a plain directory.
class GSVolume {
public:
    GSVolume* next = nullptr;
    u32 priority = 0;  // compared unsigned; also the id volumes are removed by
    u16 count = 0;
    u16 version = 0;
    char path[GSV_PATH_SIZE] = {};  // full path of the pack file or directory
    GSVolumeEntry* directory = nullptr;  // owned; null for a plain directory
    u8 hashPositions[4] = {};
    u8 hashWeights[24] = {};
    std::FILE* file = nullptr;  // the pack file, open "rb" while registered
    u32 memberOffset = 0;       // last member found by FindVolumeMember
    u32 memberHash = 0;
    char lastName[24] = {};     // upper-cased file name of the last hash computed

    bool IsPack() const { return file != nullptr; }
    // Size of a member's name field in this pack (13 or 24 bytes).
    u32 NameFieldSize() const { return version < GSV_VERSION ? GSV_NAME_FIELD_OLD : GSV_NAME_FIELD; }

    // Registers a pack file (a path whose last '.' is followed by a character)
    // or a plain directory. A path already registered only takes the new
    // priority. False for an empty path or a pack file that is not a readable
    // volume.
    static bool Add(const char* path, u32 priority);
    // Unregisters every volume of that priority; the number removed.
    static u32 RemoveById(u32 priority);
    // The hash of a name's file-name part for this volume's positions and
    // weights; also stores the upper-cased name in lastName.
    static u32 HashName(GSVolume* volume, const char* name);
    // Head of the list (highest priority first). Walk it only while holding
    // the lock.
    static GSVolume* First();
    static void Lock();
    static void Unlock();

    GSVolume() = default;
    ~GSVolume();
    GSVolume(const GSVolume&) = delete;
    GSVolume& operator=(const GSVolume&) = delete;
};

// What the files ask of the program above: `opening` is called with (path,
// mode) just before GSFile::Open and GSVolume::Add open a file, and by the
// resource manager (core/resmanager.h) before it opens a resource (the data
// disc's handler answers it; the result is not used). Null until the program
// installs it.
struct FileOpenHooks {
    int (*opening)(const char* path, const char* mode) = nullptr;
};
extern FileOpenHooks gFileOpenHooks;

// Finds the name (FindFile) and registers it: 0 success, 1 failure.
i32 OpenVolume(const char* name, u32 priority);
// Unregisters every volume of that priority.
void CloseVolume(u32 priority);

// The first volume holding the member, searching from the list head (from
// null), from `from`, or from the entry after `from` (after = true); null
// when none does. For a pack file the directory entry found is remembered in
// the volume (memberOffset, memberHash, lastName).
GSVolume* FindVolumeMember(const char* name, GSVolume* from, bool after);
// For a plain directory "path\name" (static buffer); for a pack file its
// path. Null when the joined path does not fit.
const char* GetVolumeMemberPath(GSVolume* volume, const char* name);

// The physical file that holds the name, where its data starts and how long
// it is. pathOut (when not null) receives at most GSV_PATH_SIZE bytes.
bool LocateFile(const char* name, char* pathOut, u32* offsetOut, u32* sizeOut);
// True when the file exists on disk or, unless diskOnly, as a member of a
// registered volume.
bool FileExists(const char* name, bool diskOnly);
// The first full path that exists on disk among the current directory, the
// registered plain directories (in priority order) and the program's own
// directory (static buffer); null when none.
const char* FindFile(const char* name);

// The library's file.
class GSFile {
public:
    GSFile();
    GSFile(const char* name, const char* mode);  // opens at once
    virtual ~GSFile();                           // closes
    GSFile(const GSFile&) = delete;
    GSFile& operator=(const GSFile&) = delete;

    // Virtual operations (slots 0-4).
    // Bytes read; a member's reads stop at its end.
    virtual u32 Read(void* buffer, u32 n);
    // Bytes written; 0 without a file, a null buffer or n = 0.
    virtual u32 Write(const void* data, u32 n);
    // Chunk operations: false here, given meaning by GSBFile.
    virtual bool FindChunk(const char* tagPath, i32 n);
    virtual bool BeginChunk(const char* tag);
    virtual bool EndChunk();

    // Opens a disk file, else (read modes only) a member of the registered
    // volumes; "volume|member" opens that member of that volume. Only when no
    // file is open and the name is not empty.
    bool Open(const char* name, const char* mode);
    // Ends open chunks and closes; the close result, -1 without a file.
    i32 Close();
    // Position (within the member for a member); -1 without a file.
    i32 Tell();
    // origin 0 start, 1 current, 2 end; a member's target is clamped to the
    // member. The new position, -1 without a file.
    i32 Seek(i32 offset, i32 origin);
    // At the end of the file or member, or without a file.
    bool IsEOF();
    // Reads single bytes until a NUL or until max bytes were read (max 0: no
    // limit), so a field of max bytes without its NUL ends the text and the
    // next field starts right after it. The buffer must hold max + 1 bytes
    // (any length for max 0); the text is always terminated. Returns the
    // bytes read, the NUL included when one was read; 0 for a null buffer or
    // a negative max.
    i32 ReadString(char* buffer, i32 max);
    // Writes the text with its NUL, cut to max bytes when max is not 0;
    // the bytes written.
    u32 WriteString(const char* text, u32 max);

    bool IsOpen() const { return handle != nullptr; }
    bool IsMember() const { return member; }
    // The member's data size (0 for a disk file).
    u32 GetMemberSize() const { return size; }
    // Reports the open file as damaged (ReportDamagedData): the file on disk
    // that holds the bytes (a member's pack file) and, for a member, its name.
    void ReportDamage(const char* what) const;

protected:
    bool OpenMember(const char* name, const char* mode);
    // Opens the member the volume's last lookup found; false on a name
    // mismatch or a bad header. Called under the volume lock.
    bool OpenFromVolume(GSVolume* volume, const char* name, const char* mode);
    enum : u8 { IO_NONE, IO_READ, IO_WRITE };
    void SwitchTo(u8 io);

    u32 base = 0;  // file offset of a member's data (0 for a disk file)
    u32 size = 0;  // member's data size
    u32 pos = 0;   // position within the member
    bool member = false;  // open on a volume member
    u8 lastIo = IO_NONE;  // direction of the last transfer
    std::FILE* handle = nullptr;
    std::string diskPath;    // the file that holds the bytes (a member's pack file)
    std::string memberName;  // the member's name, empty for a disk file
};
