// The five programs' routines, for the headless runner.
#pragma once

#include "common/run.hpp"
#include "edit/kappmesser.hpp"
#include "extract/klangschaufel.hpp"
#include "pictures/fotoschaufel.hpp"
#include "replace/klangtauscher.hpp"
#include "table/zeilgraf.hpp"
