// Global memory blocks: the blocks in the layer's handle table, one lock over them.
#include "platform/win/global.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

#include "platform/win/handle_table.h"

namespace win {

namespace {

// Hands out zero-filled memory blocks under table handles and counts the locks of the moveable
// ones. The blocks sit in a single Heap whose mutex is held for every access to the table.
// GlobalLock, GlobalUnlock and GlobalSize look their block up through Find, which also sets the
// error for a bad handle.
constexpr SIZE_T kLargestBlock = 0x7FFFFFFFu;

// The bytes are held by pointer, so their address stays the same when the table grows and moves
// its Blocks. The lock count is used for moveable blocks only.
struct Block {
    std::unique_ptr<unsigned char[]> data;
    SIZE_T size = 0;
    bool moveable = false;
    unsigned locks = 0;
};

struct Heap {
    std::mutex mutex;
    handles::HandleTable<Block, handles::Kind::MemoryBlock> blocks;
};

using BlockHandle = handles::Handle<handles::Kind::MemoryBlock>;

Heap& TheHeap() {
    static Heap* heap = new Heap;  // never destroyed: blocks may be freed at exit
    return *heap;
}

// The block of a handle, or null with ERROR_INVALID_HANDLE. Under the lock.
Block* Find(Heap& heap, HGLOBAL handle) {
    Block* found = heap.blocks.Find(BlockHandle::Of(handle));
    if (!found) SetLastError(ERROR_INVALID_HANDLE);
    return found;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kLargestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block block;
    block.size = bytes;
    block.moveable = (flags & GMEM_MOVEABLE) != 0;
    // At least one byte, so that every block has an address of its own.
    block.data.reset(new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes]());
    if (!block.data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The memory is obtained and zeroed before the mutex is taken, so a large block does not hold
    // up other threads.
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    const BlockHandle handle = heap.blocks.Add<handles::Kind::MemoryBlock>(std::move(block));
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle.As<void>();
}

LPVOID GlobalLock(HGLOBAL handle) {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    Block* block = Find(heap, handle);
    if (!block) return nullptr;
    // A fixed block is not counted, which is why GlobalUnlock answers TRUE for it without looking
    // at locks.
    if (!block->moveable) return block->data.get();
    if (block->size == 0) return nullptr;
    ++block->locks;
    return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    Block* block = Find(heap, handle);
    if (!block) return FALSE;
    if (!block->moveable) return TRUE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // After two locks, the first unlock goes from 2 to 1 and gives TRUE; the second reaches 0 and
    // gives FALSE, with ERROR_SUCCESS to tell it from a failure.
    if (--block->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (handle == nullptr) return nullptr;
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    // Remove hands the Block out as a temporary, whose destruction frees the bytes whatever the
    // lock count.
    if (!heap.blocks.Remove(BlockHandle::Of(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    Block* block = Find(heap, handle);
    return block ? block->size : 0;
}

}  // namespace win

namespace win::layer {

std::size_t LiveGlobalBlocks() {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    return heap.blocks.Size();
}

}  // namespace win::layer
