#pragma once

#include "common/run.hpp"

namespace duver {
// The routine of Kappmesser.
void kappmesser(Run& run);
}  // namespace duver
