#pragma once
// UTF-8 <-> code points. Malformed bytes decode as U+FFFD, one per bad byte, so outside text
// (names typed by players, titles from the server) can never stop a label from drawing.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

std::u32string utf8ToCodepoints(std::string_view utf8);
std::string codepointsToUtf8(std::u32string_view cps);
void appendUtf8(std::string& out, char32_t cp);
// Number of code points (what a text field's maximum length counts).
size_t utf8Length(std::string_view utf8);
// The first maxCodepoints code points, never cutting a character in half.
std::string utf8Truncate(std::string_view utf8, size_t maxCodepoints);
// Removes the last code point (backspace).
void utf8PopBack(std::string& utf8);

}  // namespace eng
