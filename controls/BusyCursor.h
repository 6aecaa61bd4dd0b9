#pragma once

// Shows the busy pointer over the program's windows while it lives: the
// pointer of a program working in the background that still answers, as it
// does while a picture is read by its worker.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
