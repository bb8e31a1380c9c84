// Damaged data files, as the readers find them: a volume whose header or
// directory cannot be read, an item that lies past the end of its file, an
// item whose stored bytes do not decode. A reader that finds one reports it
// here and goes on as for a missing file; the game's loop sees the report and
// ends the run with the corrupted-data message, rather than playing on with a
// black or half-drawn screen.
#pragma once

#include <string>

// Notes a damaged file and what is wrong with it: path names the file on disk
// (a program path is reported as this machine's path), item the member or
// item inside it at fault (null or empty: the file as a whole). The first
// report of each file and item is written to stderr.
void ReportDamagedData(const char* path, const char* item, const char* what);
// Whether any damaged file has been reported in this run.
bool DamagedDataSeen();
// The first report ("path: what" or "path, item NAME: what"), empty when
// there was none.
std::string FirstDamagedData();
// For the tests that damage files on purpose: forgets the reports.
void ForgetDamagedDataForTesting();
