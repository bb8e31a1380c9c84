// The lake-view hooks' one instance.
#include "world/lakeview.h"

namespace world {

LakeViewHooks gLakeView;

}  // namespace world
