/*
 * Replays a key plan through the tutor in this process and charges screen changes to the key that
 * caused them. countScreenChanges queues the keys on a countingPlatform and attaches it as the
 * console. While the tutor runs, its calls to readCode advance the count of keys taken, and its
 * calls to present add to that key's slot. Console and working directory belong to the whole
 * process, so runs must not overlap.
 */
#include "screen_changes.h"

#include <unistd.h>

#include <filesystem>

#include "console/console.h"
#include "console/scripted.h"
#include "lean_encoder.h"
#include "shell/program.h"

namespace bench {

// Rows and columns count from 1, so both loops include their upper bound.
long changedCells(const Screen& a, const Screen& b) {
  long n = 0;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) n += a.cell(x, y) == b.cell(x, y) ? 0 : 1;
  }
  return n;
}

namespace {

// A scripted backend that also keeps, for each key, the cells that the
// screens presented after it changed, and the screen as it stood when the
// next key was read.
class countingPlatform : public ScriptedPlatform {
 public:
  explicit countingPlatform(size_t keys) : cells(keys, 0), leanBytes(keys, 0), screens(keys) {}

  int readCode() override {
    // With taken_ keys read, the latest has index taken_ - 1. Its screen is saved before the base
    // call, so it is kept even if that call throws ScriptEnd.
    if (taken_ > 0 && taken_ <= screens.size()) screens[taken_ - 1] = lastPresented().text();
    const int code = ScriptedPlatform::readCode();
    ++taken_;
    return code;
  }

  void present(const Screen& screen) override {
    // The encoder is given every screen, the first and the start-up ones too, though their bytes
    // are not added to any key.
    const long bytes = lean_.bytesFor(screen);
    if (havePresented_) {
      const long n = changedCells(lastPresented(), screen);
      if (taken_ == 0) {
        startupCells += n;
      } else if (taken_ <= cells.size()) {
        // Sums over screens: a cell that changes and then changes back before the next key counts
        // twice.
        cells[taken_ - 1] += n;
        leanBytes[taken_ - 1] += bytes;
      }
    }
    havePresented_ = true;
    // Comes last because the comparison above needs lastPresented() to be still the previous
    // screen.
    ScriptedPlatform::present(screen);
  }

  void finish() {
    if (taken_ > 0 && taken_ <= screens.size()) screens[taken_ - 1] = lastPresented().text();
  }

  std::vector<long> cells;
  std::vector<long> leanBytes;
  std::vector<std::string> screens;
  long startupCells = 0;

 private:
  leanEncoder lean_;
  size_t taken_ = 0;
  bool havePresented_ = false;
};

// The time a person would take before each key: the start screen after the
// demonstration, then a brisk typist, with the idle pauses of the plan.
constexpr uint32_t kFirstKeyMs = 4500;
constexpr uint32_t kKeyMs = 125;

}  // namespace

ScreenChanges countScreenChanges(const Fixture& fixture, const std::vector<Step>& plan) {
  size_t keys = 0;
  for (const auto& s : plan) keys += s.kind == Step::Key ? 1 : 0;
  countingPlatform platform(keys);
  uint32_t pause = kFirstKeyMs;
  for (const auto& s : plan) {
    // Idle steps add up until the next key: 2 idle seconds after a key make 125 + 2000 = 2125 ms.
    if (s.kind == Step::Idle) pause += static_cast<uint32_t>(s.idleSeconds) * 1000;
    if (s.kind != Step::Key) continue;
    platform.key(s.code, pause);
    pause = kKeyMs;
  }

  ScreenChanges result;
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(fixture.dir);
  console::screen() = Screen{};
  console::attach(platform);
  try {
    const ProgramResult r = runTutor(fixture.arguments());
    result.finished = r.status == 0 && platform.keysLeft() == 0;
    if (!result.finished)
      result.problem = "the tutor ended early (status " + std::to_string(r.status) + ")";
  } catch (const ScriptEnd&) {
    result.problem = "the tutor was still waiting for a key after the last one";
  }
  console::detach();
  std::filesystem::current_path(home);
  // When the tutor returns after its last key, no further readCode saves that key's screen, so it
  // is saved here.
  platform.finish();

  result.cells = platform.cells;
  result.leanBytes = platform.leanBytes;
  result.startupCells = platform.startupCells;
  size_t k = 0;
  for (const auto& s : plan) {
    if (s.kind != Step::Key) continue;
    // Keys never read keep an empty screen, so an expected text counts as unmet for them.
    result.expectMet.push_back(s.expect.empty() ||
                               platform.screens[k].find(s.expect) != std::string::npos);
    ++k;
  }
  return result;
}

}  // namespace bench
