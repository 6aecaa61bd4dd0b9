#pragma once

// What the whole application needs before the window is built: its name, its
// menu entry and its fonts. The program, its tests and its benchmarks call it
// right after creating the application object, so all of them build the same
// window.
void setUpApplication();
