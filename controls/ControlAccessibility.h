#pragma once

// Lets screen readers see this program's own controls for what they are: a
// picture box as an image rather than a bare frame, a caption label by what it
// stands for as well as what it shows, a text box as text before its editor
// is made. Safe to call more than once.
namespace ControlAccessibility {

void install();

} // namespace ControlAccessibility
