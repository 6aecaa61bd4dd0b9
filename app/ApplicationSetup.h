#pragma once

// What the whole application needs before the window is built: its name, its
// menu entry and its fonts. The program, its tests and its benchmarks call it
// right after creating the application object, so all of them build the same
// window.
void setUpApplication();

// The texts the program adds, and Qt's own dialogs and buttons, in the
// desktop's language where there is a translation for it, English elsewhere;
// the name the window system shows in the same language. The program and
// its start-up benchmark call it after setUpApplication(); the tests leave
// it out, and so read English on any desktop.
void installTranslations();
