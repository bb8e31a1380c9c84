// Placeholder: the ".qtb" reader and writer.
#include "engine3d/gridblock.h"

i32 GridBlock::Read(StreamIO*, u32, i32) { return 3; }
i32 GridBlock::Write(StreamIO*, u32, i32) { return 4; }
