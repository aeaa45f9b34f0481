#pragma once

#include "common/run.hpp"

namespace duver {
// The routine of Klangtauscher.
void klangtauscher(Run& run);
}  // namespace duver
