#include "platform/gl/RasterizerThreads.h"

#include <cstdlib>

namespace platform::gl {

// Mesa's software rasterisers read the count of helper threads when their screen is made;
// 0 rasterises on the calling thread.
void RasterizeOnDrawingThread() { setenv("LP_NUM_THREADS", "0", /*overwrite=*/0); }

}  // namespace platform::gl
