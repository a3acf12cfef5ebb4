/*
 * Loads the library on construction and, where that fails, keeps dlerror's words or a plain
 * message instead.
 */
#include "base/sharedlibrary.h"

namespace runtime {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : std::string(soname) + " can not be loaded";
  }
}

}  // namespace runtime
