// The host's master list: a pop-up of the players ready to start a network
// day (at most 100 names of at most 24 characters) with Start and Leave.
#pragma once

#include <memory>

#include "platform/basetypes.h"

class ProgInterface;

namespace net {

class SlotTable;

inline constexpr u32 kMasterStartId = 27901;
inline constexpr u32 kMasterLeaveId = 27902;
inline constexpr u32 kMasterListId = 27903;

// The master list's state for the run: the rows' table while the list is
// open.
struct MasterListState {
    std::unique_ptr<SlotTable> table;

    // Back to the state at program start: the pop-up closed when it is up,
    // no table.
    void Reset();
};
extern MasterListState gMasterList;

// Opens the pop-up with a first entry (null name: none).
void OpenMasterList(const char* name, u32 id);
// Closes the pop-up when its list exists; frees the table in any case.
void CloseMasterList();
bool MasterListOpen();
void MasterListAdd(const char* name, u32 id);
void MasterListRemove(u32 id);
// The rows' table while the list is open (null otherwise).
const SlotTable* MasterListTable();

void InitMasterList(ProgInterface* iface, const char* name);
u32 MasterListHandler(u32 id, u32 arg);

}  // namespace net
