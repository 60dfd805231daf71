#pragma once

// The drawing code's names for the team of threads it shares with the data
// document's reader and writer.
#include "core/thread_team.h"

namespace dxf {
using ::processors;
using ::ThreadTeam;
} // namespace dxf
