#pragma once
// Does every label's text fit its box? Each label of the live tree (hidden pop-ups included) is laid
// out through the game's own fonts in its own box and style: after best fit where the label allows
// it, the text must lie inside the box, and no character may fall back to the missing-glyph box.
//
// The driver verb `check-fit` runs it in every locale: it selects each one in turn (as the language
// panel does, so screens that rewrite their texts on a language change have done so), checks, and
// puts the locale that was selected back.
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace eng::automation {

struct TextFitFault {
  std::string path;    // the label's node
  std::string locale;  // the selected locale's code
  std::string text;    // what the label shows in that locale
  std::string why;     // "needs 412 x 96 at 20 px, the box is 300 x 60", "2 characters without a glyph"
};

// The text a label shows in the selected locale: its localized entry (with the argument in place of
// "XXX") while the entry's component is not live to have put it there, else the label's own text.
std::string labelTextNow(const Node& labelNode);

// Checks every label under the active scene and the persistent root in the selected locale.
// `checked` (optional) counts the labels with a text.
std::vector<TextFitFault> checkTextFit(int* checked = nullptr);

// Adds "check-fit" to the script language (once).
void registerTextFitVerb();

}  // namespace eng::automation
