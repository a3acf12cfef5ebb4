/*
 * Turns the system's XKB registry into a list of entries held for the rest of the run, and looks
 * names up in it. The registry library is opened at run time, so a machine without it still runs
 * the program. A failure at any step up to the parse gives an empty list, which offered() takes as
 * "cannot tell" rather than "nothing offered".
 */
#include "keyboard/xkbregistry.h"

#include <xkbcommon/xkbregistry.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/sharedlibrary.h"

namespace layouts {
namespace {

constexpr const char* kRules = "evdev";

// The layout registry, loaded when the layouts are first listed (see
// SharedLibrary): a tutor on a shipped keyboard never pays for it.
struct Registry {
  runtime::SharedLibrary lib{"libxkbregistry.so.0"};
  // decltype only takes the type from the header and never calls the function, so the program
  // needs no link to the library.
  decltype(&rxkb_context_new) contextNew = nullptr;
  decltype(&rxkb_context_parse) contextParse = nullptr;
  decltype(&rxkb_context_set_log_level) contextSetLogLevel = nullptr;
  decltype(&rxkb_context_unref) contextUnref = nullptr;
  decltype(&rxkb_iso639_code_get_code) iso639CodeGetCode = nullptr;
  decltype(&rxkb_iso639_code_next) iso639CodeNext = nullptr;
  decltype(&rxkb_layout_first) layoutFirst = nullptr;
  decltype(&rxkb_layout_get_description) layoutGetDescription = nullptr;
  decltype(&rxkb_layout_get_iso639_first) layoutGetIso639First = nullptr;
  decltype(&rxkb_layout_get_name) layoutGetName = nullptr;
  decltype(&rxkb_layout_get_variant) layoutGetVariant = nullptr;
  decltype(&rxkb_layout_next) layoutNext = nullptr;
  bool ready = false;

  Registry() {
    // The chain stops at the first name that fails to bind and leaves the later pointers null, so
    // none may be called unless ready is true.
    ready = lib.loaded() && lib.bind(contextNew, "rxkb_context_new") &&
            lib.bind(contextParse, "rxkb_context_parse") &&
            lib.bind(contextSetLogLevel, "rxkb_context_set_log_level") &&
            lib.bind(contextUnref, "rxkb_context_unref") &&
            lib.bind(iso639CodeGetCode, "rxkb_iso639_code_get_code") &&
            lib.bind(iso639CodeNext, "rxkb_iso639_code_next") &&
            lib.bind(layoutFirst, "rxkb_layout_first") &&
            lib.bind(layoutGetDescription, "rxkb_layout_get_description") &&
            lib.bind(layoutGetIso639First, "rxkb_layout_get_iso639_first") &&
            lib.bind(layoutGetName, "rxkb_layout_get_name") &&
            lib.bind(layoutGetVariant, "rxkb_layout_get_variant") &&
            lib.bind(layoutNext, "rxkb_layout_next");
  }
};

const Registry& rxkb() {
  static const Registry library;
  return library;
}

// unique_ptr skips a null context, and a context exists only after the ready check, so
// contextUnref is bound whenever this runs.
struct RegistryFree {
  void operator()(rxkb_context* c) const { rxkb().contextUnref(c); }
};

std::vector<RegistryEntry> readRegistry() {
  std::vector<RegistryEntry> entries;
  if (!rxkb().ready) return entries;
  const std::unique_ptr<rxkb_context, RegistryFree> ctx(rxkb().contextNew(RXKB_CONTEXT_NO_FLAGS));
  if (!ctx) return entries;
  // Set before the parse, so that its lesser messages stay out of the log.
  rxkb().contextSetLogLevel(ctx.get(), RXKB_LOG_LEVEL_CRITICAL);
  if (!rxkb().contextParse(ctx.get(), kRules)) return entries;
  std::map<std::string, std::vector<std::string>> layoutLanguages;
  for (rxkb_layout* l = rxkb().layoutFirst(ctx.get()); l; l = rxkb().layoutNext(l)) {
    RegistryEntry e;
    e.name.layout = rxkb().layoutGetName(l);
    // Null for a layout without a variant, and a std::string must not be assigned null. The
    // strings are copied, as the context is released on return.
    if (const char* v = rxkb().layoutGetVariant(l)) e.name.variant = v;
    if (const char* d = rxkb().layoutGetDescription(l)) e.description = d;
    for (rxkb_iso639_code* c = rxkb().layoutGetIso639First(l); c; c = rxkb().iso639CodeNext(c))
      e.languages.emplace_back(rxkb().iso639CodeGetCode(c));
    // A variant with no languages of its own takes those kept from its layout: after "de" with
    // "deu", a bare "de(neo)" gets "deu" too. This works only if the layout comes before its
    // variants.
    if (e.name.variant.empty()) {
      layoutLanguages[e.name.layout] = e.languages;
    } else if (e.languages.empty()) {
      e.languages = layoutLanguages[e.name.layout];
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

const std::vector<RegistryEntry>& registry() {
  // An empty result is kept as well: a failed read is not tried again.
  static const std::vector<RegistryEntry> entries = readRegistry();
  return entries;
}

bool offered(const LayoutName& name) {
  const std::vector<RegistryEntry>& entries = registry();
  if (entries.empty())
    return name.layout.find('+') == std::string::npos &&
           name.variant.find('+') == std::string::npos;
  // Layout and variant must both match, so "de" in the list does not admit "de(neo)".
  return std::any_of(entries.begin(), entries.end(),
                     [&](const RegistryEntry& e) { return e.name == name; });
}

}  // namespace layouts
