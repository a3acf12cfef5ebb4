#pragma once
// Loads a keyboard template text into the process-wide key table for the
// life of a test fixture, and leaves the table as at program start after it.

#include <sstream>
#include <string>
#include <string_view>

#include "keyboard/keytable.h"

class loadedTemplate {
 public:
  explicit loadedTemplate(std::string_view text) {
    resetKeyTable();
    std::istringstream in{std::string(text)};
    loadTemplate(in);
  }
  ~loadedTemplate() { resetKeyTable(); }
  loadedTemplate(const loadedTemplate&) = delete;
  loadedTemplate& operator=(const loadedTemplate&) = delete;
};
