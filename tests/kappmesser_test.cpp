// Whole runs of the program through the headless runner.
#include <gtest/gtest.h>
