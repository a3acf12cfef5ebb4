// Any bytes from the terminal, with the wait for the rest of a key running
// out at any point: the decoder gives only codes 0..255, an extended key's 0
// always comes with its scan code, a lone Esc only when the wait ran out (or
// a second Esc came), a plain key typed with nothing pending is that key, and
// once nothing is pending the decoder has forgotten everything before.
//
// Input: one byte of options (bit 0: the 8-bit character set; the rest: where
// a fresh decoder joins in), then the bytes to feed, where a byte 255 marks
// the wait running out and 255 255 feeds 255 itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "check.h"
#include "terminal/keydecoder.h"

namespace {

// The codes of a decoder taken one by one, as the tutor takes them, checked
// for the pairing of extended keys.
struct reader {
  KeyDecoder decoder;
  std::vector<int> codes;
  bool inExtended = false;

  explicit reader(KeyDecoder::Charset charset) : decoder(charset) {}

  // Takes every waiting code; returns the plain Esc codes among them.
  int drain() {
    int escapes = 0;
    while (decoder.hasCode()) {
      const int code = decoder.takeCode();
      FUZZ_CHECK(code >= 0 && code <= 255, "code %d", code);
      if (inExtended) {
        FUZZ_CHECK(code != 0, "an extended key with scan code 0");
        inExtended = false;
      } else if (code == 0) {
        inExtended = true;
      } else if (code == 27) {
        ++escapes;
      }
      codes.push_back(code);
    }
    // Both codes of an extended key are there together, so a caller that
    // sees a 0 can always read its scan code at once.
    FUZZ_CHECK(!inExtended, "a 0 without its scan code");
    return escapes;
  }

  void expire() {
    const bool pending = decoder.incomplete();
    decoder.expire();
    const size_t before = codes.size();
    const int escapes = drain();
    FUZZ_CHECK(!decoder.incomplete(), "still pending after the wait ran out");
    FUZZ_CHECK(pending || codes.size() == before, "%zu codes from a wait with nothing pending",
               codes.size() - before);
    FUZZ_CHECK(escapes <= 1, "%d Esc codes from one wait", escapes);
  }

  void feed(uint8_t byte) {
    const bool pending = decoder.incomplete();
    const size_t before = codes.size();
    decoder.feed(byte);
    const int escapes = drain();
    if (byte == 0x1B) {
      FUZZ_CHECK(decoder.incomplete(), "Esc not held to see what follows");
    }
    // Esc alone is told from the start of a sequence only by the wait, or by
    // a second Esc that starts afresh.
    FUZZ_CHECK(escapes == 0 || (byte == 0x1B && pending && escapes == 1),
               "%d Esc codes from byte %d (pending: %d)", escapes, byte, pending);
    if (!pending && byte < 0x80 && byte != 0x1B) {
      const std::vector<int> want = byte == 0     ? std::vector<int>{0, 3}
                                    : byte == 127 ? std::vector<int>{8}
                                                  : std::vector<int>{byte};
      const std::vector<int> got(codes.begin() + static_cast<long>(before), codes.end());
      FUZZ_CHECK(got == want && !decoder.incomplete(), "byte %d gave %zu codes, first %d", byte,
                 got.size(), got.empty() ? -1 : got[0]);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto charset = (data[0] & 1) ? KeyDecoder::Charset::Latin1 : KeyDecoder::Charset::Utf8;
  const size_t joinAt = (size - 1) * (data[0] >> 1) / 128;
  constexpr uint8_t kWaitMark = 255;

  reader main(charset);
  std::unique_ptr<reader> fresh;
  size_t joinedAt = 0;
  for (size_t i = 1; i < size; ++i) {
    if (!fresh && i - 1 >= joinAt && !main.decoder.incomplete()) {
      fresh = std::make_unique<reader>(charset);
      joinedAt = main.codes.size();
    }
    const bool wait = data[i] == kWaitMark && !(i + 1 < size && data[i + 1] == kWaitMark);
    if (!wait && data[i] == kWaitMark) ++i;  // 255 255: the byte 255
    for (reader* r : {&main, fresh.get()}) {
      if (r == nullptr) continue;
      if (wait) {
        r->expire();
      } else {
        r->feed(data[i]);
      }
    }
  }
  for (reader* r : {&main, fresh.get()}) {
    if (r != nullptr) r->expire();
  }
  if (fresh) {
    const std::vector<int> after(main.codes.begin() + static_cast<long>(joinedAt),
                                 main.codes.end());
    FUZZ_CHECK(after == fresh->codes, "%zu codes after the join, a fresh decoder gives %zu",
               after.size(), fresh->codes.size());
  }
  return 0;
}
