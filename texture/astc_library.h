// What the ASTC library's sources include from the system, included once before
// they are compiled into a namespace (texture/CMakeLists.txt): inside it these
// headers would declare their names in that namespace.
#pragma once

#include <assert.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cfenv>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <cpuid.h>
#include <immintrin.h>
#ifdef _WIN32
#include <malloc.h>
#endif
