#pragma once

namespace zephra::platform
{

// Raises the scheduling priority of the calling thread a little above normal, the way a
// time-critical audio consumer asks for it. Where the system does not allow it (no privilege,
// no room under the resource limit) nothing changes and nothing is reported.
void RaiseCurrentThreadPriority();

} // namespace zephra::platform
