// The data-disc locator: finds the drive holding the game's data disc, records
// its "Files" folder as "CDPath" and makes every data search place a library
// volume, so that later lookups find the data wherever it lies.
#pragma once

#include "platform/basetypes.h"

// The id (and search priority) of the data search places' volumes.
inline constexpr u32 kDataVolumeId = 10;

// Once at start-up, before the main window exists: closes the volumes of id
// 10, locates the disc (mode 1), opens every non-empty data search place
// (GetDataSearchPath 1, 2, ...) as a volume of id 10, and from then on
// RequestDataDisc answers the files and resources opened (the program's
// wiring makes it their open hook).
void InstallDataDiscHandler();

// Finds the data disc. Mode 0: only "AutoRun.gsv" found by FindFile (current
// directory, registered folders, program folder); 1: that, then the drive
// scan; 2 and above: only the drive scan, A: to Z:, taking the first CD-ROM
// drive whose "X:\Files\AutoRun.gsv" opens for reading. Once found, "CDPath"
// becomes "X:\Files" wherever a non-empty one stands: the program's settings
// section, "Palmek.ini" and the configuration store. Returns the drive's root
// ("X:\", a static buffer) or null. The current directory is the same after.
const char* LocateDataDisc(i32 mode);

// The open hook (name and mode of the file about to be opened; (null, null)
// when the resource manager is made). Once the handler is installed, a
// media file (".wav", ".mid", ".avi", ".mov") that exists nowhere makes it
// scan the drives again and register the disc's "Files" folder as a volume
// of id 10 when a disc is found; it does not prompt or wait. Always 0 (the
// callers ignore it).
int RequestDataDisc(const char* name, const char* mode);
