// The main 3D buffer.
#include "world/mainbuffer.h"

#include "app/mainwindow.h"

namespace world {

GS3DBuffer* Main3DBuffer() {
    return gMainWindow.IsHardwareRendering() ? gMainWindow.deviceBuffer : gMainWindow.mainBuffer;
}

}  // namespace world
