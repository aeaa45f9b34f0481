#pragma once

#include "common/run.hpp"

namespace duver {
// The routine of Fotoschaufel.
void fotoschaufel(Run& run);
}  // namespace duver
