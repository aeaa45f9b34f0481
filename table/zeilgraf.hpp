#pragma once

#include "common/run.hpp"

namespace duver {
// The routine of Zeilgraf.
void zeilgraf(Run& run);
}  // namespace duver
