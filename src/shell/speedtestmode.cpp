// W on the main menu: the speed test on the sample text in use.

#include <fstream>
#include <memory>

#include "console/helpers.h"
#include "shell/menumode.h"
#include "shell/testcommands.h"

namespace {

class SpeedTestMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    // With --code the test is of the code.
    if (run.session.code != nullptr) {
      practiseCodeTest(run.session);
      return true;
    }
    // Its words are the sample's: without one there is nothing to test.
    std::ifstream sample;
    if (!run.sampleOpen || !run.session.openData(sample, run.currentSample)) {
      menuMessage(15, 20, "Sorry, can not find the sample file, please select file.");
      readKey();
      return true;
    }
    practiseSpeedTest(run.session, sample);
    return true;
  }
};

}  // namespace

std::unique_ptr<MenuMode> makeSpeedTestMode(MenuRun&) { return std::make_unique<SpeedTestMode>(); }
