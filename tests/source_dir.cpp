// The project folder the tests read their fixtures from. Only this file is compiled with the build's
// absolute path (KORVEL_SOURCE_DIR_DEFAULT): the other test files compile alike in every clone, and a
// compiler cache serves them to a fresh one.
#include "test_support.h"

std::filesystem::path SourceDir()
{
    if (const char* dir = std::getenv("KORVEL_SOURCE_DIR")) return dir;
#ifdef KORVEL_SOURCE_DIR_DEFAULT
    return KORVEL_SOURCE_DIR_DEFAULT;
#else
    return std::filesystem::current_path();
#endif
}
