// Path and directory routines of the library. Paths are program paths
// (backslashes, drive letters); names without a '.' in their last component
// are taken for directories.
#pragma once

#include "platform/basetypes.h"

// ---- current directory, drives, files ----------------------------------------

// Makes path the current directory; when that fails and the path names a
// file (its last '.' after its last backslash), the file's directory is used.
bool SetCurrentDir(const char* path);

// The current directory of a drive (letter in either case; 0 = the current
// drive) into out, which holds MAX_PATH characters: the current directory when
// it lies on the drive (named with the drive's letter), else the drive's root
// ("Q:\"). False on failure or a null out.
bool GetDriveDir(char drive, char* out);

// path relative to base (null base: the current directory; a base naming a
// file stands for its directory): one "..\" for each directory of base below
// the common one, then the rest of path; the full path when the two share no
// directory. Static result; null when the paths cannot be resolved.
const char* MakeRelativePath(const char* base, const char* path);

// Renames or moves a file; true on success.
bool RenameFile(const char* from, const char* to);

// Deletes a file; true on success.
bool RemoveFile(const char* name);

// Swaps image rows top for bottom in 4-byte units: (rowBytes / 4) words a row,
// rows / 2 pairs, rows stride bytes apart. Nothing for rowBytes below 4 or
// fewer than 2 rows.
void FlipImageRows(void* pixels, u32 rowBytes, u32 rows, i32 stride);

// ---- full paths and their parts ----------------------------------------------

// The full path of name relative to dir (static buffer of 256). The base is
// the full path of dir ("." when dir is null or empty); when its last
// component contains a '.' and is not an existing directory, it names a file
// and its directory is used. A name starting with '\' or a drive ("C:") is
// made full on its own. Null when the result does not fit.
const char* MakeFullPath(const char* dir, const char* name);

// The path cut where GetFileNamePart begins (static buffer); a path whose
// last part has no '.' comes back whole. Null for null or an over-long path.
const char* GetDirectoryPart(const char* path);

// The part after the last '\' (after the last ':' without a '\'; the whole
// path with neither) when it contains a '.'; otherwise the path's end (an
// empty name). Null for null.
const char* GetFileNamePart(const char* path);

// The last '.' of the path, or its terminating NUL when there is none. Null
// for null.
const char* GetExtensionPart(const char* path);
char* GetExtensionPart(char* path);

// ---- directory listing ---------------------------------------------------------

// Scan flags.
inline constexpr u8 SCAN_DIRS = 0x01;        // "<..>" and "<name>" for sub-directories
inline constexpr u8 SCAN_SORT = 0x10;        // sort by name
inline constexpr u8 SCAN_SORT_EXT = 0x20;    // sort by extension, then name
inline constexpr u8 SCAN_DRIVES = 0x80;      // "[?:]" drive entries (none are produced)

// Lists dir (the current directory for null) into name-table domain 24514:
// with SCAN_DIRS "<..>" (not for a drive's root) and the sub-directories not
// starting with '.', as "<name>"; then the files matching pattern ("*.*" for
// null). Returns the null-terminated listing, which stays valid until the
// next ScanDirectory or FreeDirectoryScan.
const char** ScanDirectory(const char* dir, const char* pattern, u8 flags);
void FreeDirectoryScan();

// Name-table domains of the library's resources and listings.
inline constexpr u32 NAME_DOMAIN_ANIM_TAGS = 24513;
inline constexpr u32 NAME_DOMAIN_LISTING = 24514;
inline constexpr u32 NAME_DOMAIN_DIRS = 24515;
inline constexpr u32 NAME_DOMAIN_FILES = 24516;
