#include "keyboard/xkbcompile.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

#include "keyboard/xkbregistry.h"

namespace layouts {
namespace {

constexpr const char* kRules = "evdev";
constexpr const char* kModel = "pc105";

// The colours of us.key: each key in its finger's colour, fingers 0..9.
constexpr std::array<int, 10> kFingerColours{7, 10, 14, 12, 13, 15, 11, 6, 2, 5};

struct Position {
  const char* name;
  int finger;
};

// The four rows by position, each key with the finger that strikes it on a
// typewriter keyboard.
constexpr std::array<Position, 13> kDigitRow{{{"TLDE", 4},
                                              {"AE01", 4},
                                              {"AE02", 3},
                                              {"AE03", 2},
                                              {"AE04", 1},
                                              {"AE05", 1},
                                              {"AE06", 6},
                                              {"AE07", 6},
                                              {"AE08", 7},
                                              {"AE09", 8},
                                              {"AE10", 9},
                                              {"AE11", 9},
                                              {"AE12", 9}}};
constexpr std::array<Position, 12> kTopRow{{{"AD01", 4},
                                            {"AD02", 3},
                                            {"AD03", 2},
                                            {"AD04", 1},
                                            {"AD05", 1},
                                            {"AD06", 6},
                                            {"AD07", 6},
                                            {"AD08", 7},
                                            {"AD09", 8},
                                            {"AD10", 9},
                                            {"AD11", 9},
                                            {"AD12", 9}}};
constexpr std::array<Position, 11> kHomeRow{{{"AC01", 4},
                                             {"AC02", 3},
                                             {"AC03", 2},
                                             {"AC04", 1},
                                             {"AC05", 1},
                                             {"AC06", 6},
                                             {"AC07", 6},
                                             {"AC08", 7},
                                             {"AC09", 8},
                                             {"AC10", 9},
                                             {"AC11", 9}}};
constexpr std::array<Position, 10> kBottomRow{{{"AB01", 4},
                                               {"AB02", 3},
                                               {"AB03", 2},
                                               {"AB04", 1},
                                               {"AB05", 1},
                                               {"AB06", 6},
                                               {"AB07", 6},
                                               {"AB08", 7},
                                               {"AB09", 8},
                                               {"AB10", 9}}};
constexpr Position kBackslash{"BKSL", 9};
constexpr Position kLessGreater{"LSGT", 4};
// Row indents of us.key, and of de.key for a bottom row that starts with LSGT.
constexpr std::array<int, 4> kIndents{0, 7, 8, 11};
constexpr int kIsoBottomIndent = 6;
constexpr size_t kHomeRowIndex = 2;

struct ContextFree {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct ComposeTableFree {
  void operator()(xkb_compose_table* t) const { xkb_compose_table_unref(t); }
};
struct ComposeStateFree {
  void operator()(xkb_compose_state* s) const { xkb_compose_state_unref(s); }
};
// One context for the run: it caches the XKB data files it has read.
xkb_context* context() {
  static const std::unique_ptr<xkb_context, ContextFree> shared = [] {
    std::unique_ptr<xkb_context, ContextFree> c(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    // A layout that does not compile is reported by the caller, once, in
    // its own words; the compiler's own lines would land on the terminal.
    if (c) xkb_context_set_log_level(c.get(), XKB_LOG_LEVEL_CRITICAL);
    return c;
  }();
  return shared.get();
}

// Characters a person types: no control codes, no space (it has its own bar).
char32_t typedCharacter(xkb_keysym_t sym) {
  const char32_t c = xkb_keysym_to_utf32(sym);
  if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return 0;
  return c;
}

xkb_keysym_t symAt(xkb_keymap* keymap, xkb_keycode_t code, xkb_level_index_t level) {
  const xkb_keysym_t* syms = nullptr;
  const int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
  return n == 1 ? syms[0] : XKB_KEY_NoSymbol;
}

bool empty(const LayoutKey& key) {
  return std::all_of(std::begin(key.levels), std::end(key.levels),
                     [](char32_t c) { return c == 0; });
}

// The key at a position, also when it gives no character (dead keys only):
// it keeps the keys after it in their places. Nothing when the keyboard has
// no such key.
std::optional<LayoutKey> positionAt(xkb_keymap* keymap, const Position& p) {
  const xkb_keycode_t code = xkb_keymap_key_by_name(keymap, p.name);
  if (code == XKB_KEYCODE_INVALID) return std::nullopt;
  LayoutKey key;
  key.position = p.name;
  key.finger = p.finger;
  std::array<xkb_keysym_t, 4> syms{};
  for (xkb_level_index_t level = 0; level < 4; ++level) {
    syms[level] = symAt(keymap, code, level);
    key.levels[level] = typedCharacter(syms[level]);
  }
  // A key of only one level gives the same character with Shift.
  if (xkb_keymap_num_levels_for_key(keymap, code, 0) == 1) key.levels[1] = key.levels[0];
  const char32_t capital = typedCharacter(xkb_keysym_to_upper(syms[0]));
  key.twoCells =
      !(key.levels[0] != 0 && (key.levels[1] == key.levels[0] || key.levels[1] == capital));
  return key;
}

// The key at a position when it gives a character.
std::optional<LayoutKey> keyAt(xkb_keymap* keymap, const Position& p) {
  std::optional<LayoutKey> key = positionAt(keymap, p);
  if (key && empty(*key)) key.reset();
  return key;
}

template <size_t N>
void addRow(xkb_keymap* keymap, const std::array<Position, N>& positions,
            std::vector<LayoutKey>& row) {
  for (const Position& p : positions)
    if (auto key = positionAt(keymap, p)) row.push_back(*key);
  while (!row.empty() && empty(row.back())) row.pop_back();
}

bool onLegends(const LayoutTemplate& t, char32_t c) {
  for (const auto& row : t.rows)
    for (const LayoutKey& k : row)
      if (k.levels[0] == c || k.levels[1] == c) return true;
  return false;
}

// A character on the legends of two keys could be struck on one of them only,
// so it keeps the key a typing teacher would point to: the one that gives it
// without Shift over one that needs Shift, and between two keys at the same
// level the one on the home row, else the one first in reading order. The
// other key keeps its place and its other legend; the dropped legend's cell
// is left blank, so a one-cell key shows its remaining character in its own
// cell rather than a blank over it.
void dropRepeatedLegends(LayoutTemplate& t) {
  struct Occurrence {
    size_t level, rank, row, index;
  };
  std::vector<Occurrence> all;
  for (size_t r = 0; r < std::size(t.rows); ++r)
    for (size_t i = 0; i < t.rows[r].size(); ++i) {
      const LayoutKey& k = t.rows[r][i];
      for (size_t level = 0; level < 2; ++level) {
        // A key with one character on both levels gives it once, unshifted.
        if (k.levels[level] == 0 || (level == 1 && k.levels[1] == k.levels[0])) continue;
        all.push_back({level, r == kHomeRowIndex ? 0u : 1u, r, i});
      }
    }
  std::stable_sort(all.begin(), all.end(), [](const Occurrence& a, const Occurrence& b) {
    return std::tie(a.level, a.rank, a.row, a.index) < std::tie(b.level, b.rank, b.row, b.index);
  });
  std::vector<char32_t> kept;
  std::vector<Occurrence> dropped;
  for (const Occurrence& o : all) {
    const char32_t c = t.rows[o.row][o.index].levels[o.level];
    if (std::find(kept.begin(), kept.end(), c) == kept.end()) {
      kept.push_back(c);
    } else {
      dropped.push_back(o);
    }
  }
  for (const Occurrence& o : dropped) {
    LayoutKey& k = t.rows[o.row][o.index];
    if (o.level == 0 && k.levels[1] == k.levels[0]) k.levels[1] = 0;
    k.levels[o.level] = 0;
    k.twoCells = true;
  }
}

// An AltGr character that a legend or an earlier key's AltGr level already
// gives is struck there; it is kept once, where it is easiest to reach.
void dropRepeatedLevels(LayoutTemplate& t) {
  std::vector<char32_t> seen;
  for (size_t level = 2; level < 4; ++level)
    for (auto& row : t.rows)
      for (LayoutKey& k : row) {
        char32_t& c = k.levels[level];
        if (c == 0) continue;
        if (onLegends(t, c) || std::find(seen.begin(), seen.end(), c) != seen.end()) {
          c = 0;
        } else {
          seen.push_back(c);
        }
      }
}

// Level 3 is on AltGr when the right Alt key shifts to it.
bool levelThreeOnAltGr(xkb_keymap* keymap) {
  const xkb_keycode_t code = xkb_keymap_key_by_name(keymap, "RALT");
  if (code == XKB_KEYCODE_INVALID) return false;
  return symAt(keymap, code, 0) == XKB_KEY_ISO_Level3_Shift;
}

void appendNumber(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += std::to_string(static_cast<unsigned>(c));
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    out += hex;
  }
}

}  // namespace

std::optional<LayoutTemplate> compileLayout(const LayoutName& name, std::string& error) {
  xkb_context* ctx = context();
  if (!ctx) {
    error = "the XKB data can not be read";
    return std::nullopt;
  }
  const std::string unknown = "the XKB data has no keyboard layout '" + name.text() + "'";
  // XKB compiles names no list offers ("us+de", "us+inet(evdev)": symbols
  // put together); a template is made only of a layout a person can choose.
  if (!offered(name)) {
    error = unknown;
    return std::nullopt;
  }
  const xkb_rule_names names{kRules, kModel, name.layout.c_str(), name.variant.c_str(), ""};
  const std::unique_ptr<xkb_keymap, KeymapFree> keymap(
      xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    error = unknown;
    return std::nullopt;
  }
  xkb_keymap* km = keymap.get();
  LayoutTemplate t;
  t.name = name;
  addRow(km, kDigitRow, t.rows[0]);
  addRow(km, kTopRow, t.rows[1]);
  addRow(km, kHomeRow, t.rows[2]);
  addRow(km, kBottomRow, t.rows[3]);
  for (size_t r = 0; r < 4; ++r) t.rowIndent[r] = kIndents[r];

  const std::optional<LayoutKey> backslash = keyAt(km, kBackslash);
  std::optional<LayoutKey> less = keyAt(km, kLessGreater);
  // Every layout gets a key left of Z on a 105-key keyboard; it belongs to
  // the layout's own keyboard when it gives a character no other key does.
  if (less) {
    LayoutTemplate others = t;
    if (backslash) others.rows[1].push_back(*backslash);
    // A character of LSGT that another key gives too (a Russian / on BKSL
    // and LSGT) could be struck on one only; such a layout is taught as on
    // a keyboard without LSGT.
    const bool own = (less->levels[0] != 0 || less->levels[1] != 0) &&
                     (less->levels[0] == 0 || !onLegends(others, less->levels[0])) &&
                     (less->levels[1] == 0 || !onLegends(others, less->levels[1]));
    if (!own) less.reset();
  }
  if (less) {
    t.rows[3].insert(t.rows[3].begin(), *less);
    t.rowIndent[3] = kIsoBottomIndent;
    if (backslash) t.rows[2].push_back(*backslash);
  } else if (backslash) {
    t.rows[1].push_back(*backslash);
  }
  size_t keys = 0;
  for (const auto& row : t.rows) keys += row.size();
  if (keys == 0) {
    error = "keyboard layout '" + name.text() + "' gives no character on the four rows";
    return std::nullopt;
  }
  dropRepeatedLegends(t);
  dropRepeatedLevels(t);
  t.levelThreeElsewhere = !levelThreeOnAltGr(km);
  return t;
}

std::string templateText(const LayoutTemplate& layout) {
  std::string out;
  for (size_t r = 0; r < 4; ++r) out += std::to_string(layout.rowIndent[r]) + (r < 3 ? " " : "\n");
  std::string levels;
  int levelKeys = 0, number = 0;
  for (const auto& row : layout.rows) {
    out += std::to_string(row.size()) + "\n";
    std::string colours;
    for (size_t i = 0; i < row.size(); ++i) {
      const LayoutKey& k = row[i];
      out += i == 0 ? "" : "  ";
      appendNumber(out, k.levels[0]);
      out += " ";
      appendNumber(out, k.levels[1]);
      // Two appends: GCC 12 at -O3 takes " " + a temporary string for
      // overlapping copies (-Wrestrict) and the release build stops.
      out += ' ';
      out += std::to_string((k.twoCells ? 10 : 0) + k.finger);
      const std::string colour = std::to_string(kFingerColours[static_cast<size_t>(k.finger)]);
      colours += (i == 0 ? "" : "  ") + colour + " " + colour;
      ++number;
      if (k.levels[2] != 0 || k.levels[3] != 0) {
        ++levelKeys;
        levels += std::to_string(number) + " ";
        appendNumber(levels, k.levels[2]);
        levels += " ";
        appendNumber(levels, k.levels[3]);
        levels += "\n";
      }
    }
    out += "\n" + colours + "\n";
  }
  for (size_t f = 0; f < kFingerColours.size(); ++f)
    out += std::to_string(kFingerColours[f]) + (f + 1 < kFingerColours.size() ? " " : "\n");
  // A layout without AltGr characters reads as every older template does.
  if (levelKeys == 0) return out;
  out += std::to_string(levelKeys) + "\n" + levels;
  if (layout.levelThreeElsewhere) out += "1\n";
  return out;
}

std::optional<std::string> templateForArgument(std::string_view templateArgument,
                                               std::string& error) {
  static std::map<std::string, std::string, std::less<>> made;
  if (auto it = made.find(templateArgument); it != made.end()) return it->second;
  const std::optional<LayoutName> name = layoutOfArgument(templateArgument);
  if (!name) {
    // Begun by push_back: GCC 12 at -O3 takes a copy of "'" here for an
    // overlapping one (-Wrestrict) and the release build stops.
    error.clear();
    error.push_back('\'');
    error.append(templateArgument).append("' is no keyboard layout name (try --list-layouts)");
    return std::nullopt;
  }
  const std::optional<LayoutTemplate> layout = compileLayout(*name, error);
  if (!layout) {
    error += " (try --list-layouts)";
    return std::nullopt;
  }
  return made.emplace(std::string(templateArgument), templateText(*layout)).first->second;
}

std::optional<std::u32string> deadKeyOnlyCharacters(const LayoutName& name) {
  xkb_context* ctx = context();
  if (!ctx) return std::nullopt;
  const xkb_rule_names names{kRules, kModel, name.layout.c_str(), name.variant.c_str(), ""};
  const std::unique_ptr<xkb_keymap, KeymapFree> keymap(
      xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  const std::unique_ptr<xkb_compose_table, ComposeTableFree> table(
      xkb_compose_table_new_from_locale(ctx, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS));
  if (!keymap || !table) return std::nullopt;
  std::vector<xkb_keysym_t> dead, plain{XKB_KEY_space};
  std::u32string direct;
  auto collect = [&](const auto& positions) {
    for (const Position& p : positions) {
      const xkb_keycode_t code = xkb_keymap_key_by_name(keymap.get(), p.name);
      if (code == XKB_KEYCODE_INVALID) continue;
      for (xkb_level_index_t level = 0; level < 4; ++level) {
        const xkb_keysym_t sym = symAt(keymap.get(), code, level);
        if (sym == XKB_KEY_NoSymbol) continue;
        char symName[64];
        xkb_keysym_get_name(sym, symName, sizeof symName);
        if (std::string_view(symName).substr(0, 5) == "dead_") {
          dead.push_back(sym);
        } else if (const char32_t c = typedCharacter(sym)) {
          plain.push_back(sym);
          direct.push_back(c);
        }
      }
    }
  };
  collect(kDigitRow);
  collect(kTopRow);
  collect(kHomeRow);
  collect(kBottomRow);
  collect(std::array<Position, 2>{kBackslash, kLessGreater});

  const std::unique_ptr<xkb_compose_state, ComposeStateFree> state(
      xkb_compose_state_new(table.get(), XKB_COMPOSE_STATE_NO_FLAGS));
  std::u32string only;
  auto composed = [&](std::initializer_list<xkb_keysym_t> sequence) {
    xkb_compose_state_reset(state.get());
    for (const xkb_keysym_t sym : sequence) xkb_compose_state_feed(state.get(), sym);
    if (xkb_compose_state_get_status(state.get()) == XKB_COMPOSE_COMPOSING) return true;
    if (xkb_compose_state_get_status(state.get()) != XKB_COMPOSE_COMPOSED) return false;
    const xkb_keysym_t result = xkb_compose_state_get_one_sym(state.get());
    const char32_t c = result == XKB_KEY_NoSymbol ? 0 : typedCharacter(result);
    if (c != 0 && direct.find(c) == std::u32string::npos && only.find(c) == std::u32string::npos)
      only.push_back(c);
    return false;
  };
  for (const xkb_keysym_t first : dead) {
    for (const xkb_keysym_t second : plain) composed({first, second});
    for (const xkb_keysym_t second : dead)
      if (composed({first, second}))
        for (const xkb_keysym_t third : plain) composed({first, second, third});
  }
  return only;
}

}  // namespace layouts
