#pragma once
// Characters as a reader sees them: the grapheme clusters of a text (a
// letter with its accents, a flag, an emoji family), each in its composed
// form, the way a keyboard gives them.

#include <functional>
#include <string_view>

namespace graphemes {

// Calls each with every extended grapheme cluster of well-formed UTF-8
// text, in order: composed (Unicode NFC, so e and a combining acute accent
// give é), with the code points that are never seen dropped (zero-width
// spaces and joiners, direction marks, embeddings and isolates, variation
// selectors, the soft hyphen, the byte-order mark). A cluster of nothing
// but those is passed as empty. A line feed is a cluster of its own.
void forEachComposed(std::string_view text, const std::function<void(std::u32string_view)>& each);

}  // namespace graphemes
