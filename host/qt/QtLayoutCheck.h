// A check of a window's layout as a user sees it, for the headless face's
// `layout` step: the elements of a dialog (the widgets that carry a control
// number) are measured with the fonts they use.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace zvhost {

// The faults of the window's layout, one sentence each (empty when none):
// - a text element, check box, radio button, push button, group box or
//   pull-down (its chosen item) whose text does not fit its frame with its font;
// - two visible elements that overlap (an element inside a box, tab or
//   group element is not an overlap of the two);
// - a visible element that does not lie wholly inside the window;
// - a visible picture or icon element whose picture did not load;
// - a default button (the one Return presses) with a push button to its right
//   in its row, or, in a modal window, with an element below its row (a
//   lone default button, placed among other elements, excepted).
// - a window (with a title bar) too narrow for its title, which the title bar
//   would cut short.
std::vector<std::string> LayoutFaults(QWidget* window);
// Only the last kind: the visible picture and icon elements that show an
// empty frame.
std::vector<std::string> PictureFaults(QWidget* window);

}  // namespace zvhost
