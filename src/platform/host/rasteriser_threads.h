// The thread count of Mesa's software rasteriser, chosen where the hosts
// first load OpenGL.
#pragma once

#include <string>

namespace win::host {

// Mesa's software rasteriser (llvmpipe, where no GPU is) runs threads of its
// own; the 3D devices draw many small batches and the stand-ins read pixels
// back, where the threads cost more than they give. With any of them, Mesa
// 22 corrupts the heap now and then: the drawing thread frees a finished
// scene's fence as soon as its count shows it signalled, while the thread
// that signalled it may still be unlocking the fence's mutex. With none, the
// drawing thread rasterises and signals each scene itself. Before a host
// first loads OpenGL it sets the rasteriser's thread count (LP_NUM_THREADS)
// from the setting KOVRA3D_GL_THREADS, kDefaultRasteriserThreads when that
// is unset or not a number 0..64; a thread count the user set for Mesa
// itself stays. Returns the count in force ("" when Mesa's own was kept).
inline constexpr int kDefaultRasteriserThreads = 0;
std::string ChooseRasteriserThreads();

}  // namespace win::host
