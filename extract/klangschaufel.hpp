#pragma once

#include "common/run.hpp"

namespace duver {
// The routine of Klangschaufel.
void klangschaufel(Run& run);
}  // namespace duver
