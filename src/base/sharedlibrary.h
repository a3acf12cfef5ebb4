#pragma once
// A shared library loaded when the program first needs it rather than
// linked, so that the tutor starts without its cost (libpq and the XKB
// registry bring in TLS, Kerberos, LDAP, libxml2 and ICU: some 8 ms and
// 8 MB at every start) and works, without that feature, where it is not
// installed. Its functions are bound by the declarations of its own
// headers, so a mismatch does not build.

#include <dlfcn.h>

#include <string>

namespace runtime {

class SharedLibrary {
 public:
  // Loads the library by its soname; loaded() says whether it is there.
  explicit SharedLibrary(const char* soname);
  // The library stays loaded for the life of the program: its threads (eSpeak
  // NG's player) may outlive their user, and the sanitizers read its symbols
  // at exit.
  ~SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // What went wrong in loading or binding.
  const std::string& error() const { return error_; }

  // Binds fn to the library's function of that name; false (and error())
  // when the library has none.
  template <typename F>
  bool bind(F*& fn, const char* name) {
    if (handle_ == nullptr) return false;
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
      error_ = std::string(soname_) + " has no " + name;
      return false;
    }
    fn = reinterpret_cast<F*>(address);
    return true;
  }

 private:
  const char* soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace runtime
