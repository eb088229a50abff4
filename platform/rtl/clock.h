#pragma once

// Today's date (UTC) from the system clock, or a fixed date set by tests.
namespace rtl {

struct CivilDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
};

CivilDate Today();
// Fixes Today() to the given date; ClearFixedToday() returns to the system clock.
void SetFixedToday(CivilDate d);
void ClearFixedToday();

} // namespace rtl
