#pragma once

// Shows the busy pointer over the program's windows while it lives. Picture
// input decodes on the window's own thread, so nothing can time the decode
// while it runs: the pointer changes before it starts and comes back after.
// A decode of a few milliseconds ends before the next screen refresh could
// show the change; a second-long one shows the busy pointer instead of a
// window that looks hung.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
