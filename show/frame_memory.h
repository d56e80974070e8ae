// A running dashboard allocates and frees the same large buffers every frame (the picture, the
// encoder's state). Keeping freed memory in the process spares the page faults of handing it
// back to the system and faulting it in again, a fifth of a default frame's CPU time.
#pragma once

namespace show {

// Called once before the first frame; a no-op where the allocator has no such setting.
void KeepFrameMemory();

}  // namespace show
