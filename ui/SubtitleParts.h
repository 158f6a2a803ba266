#pragma once

// The subtitle text syntax. A text that begins with "{" is a series of parts, each
// written "{" text "}" then a number of seconds: the part shows for that long, which
// is taken from the total. A part with 0 or no number shows for all that is left of
// the total, without using it up. Any other text is one part for the whole total.
//
// Numbers are read as in the C locale ('.' decimal point), whatever the process
// locale; what is not a finite number reads as 0. A part whose "{" is never closed
// ends the series, and so does a text with no further "{".

#include <string>
#include <string_view>
#include <vector>

struct SubtitlePart {
  std::u16string text;
  float seconds = 0.0f;
};

std::vector<SubtitlePart> SplitSubtitle(std::u16string_view text, float seconds);

// The number at the start of the text after optional white space: an optional sign,
// digits with an optional '.' fraction and an optional exponent. 0 when there is none
// or it is not finite.
float ReadSubtitleSeconds(std::u16string_view text);
