// Calendar: dates keyed as MM.DDYYYY or DD.MMYYYY, day numbers, the day of the week, actual and
// 30/360 day counts, and the keys DATE (g CHS), days between dates (g EEX), D.MY and M.DY. The
// bonds share the decoding and the actual day count.
#pragma once

struct CalendarDate {
    int day;
    int month;
    int year;
};

// Decodes v in the current date format (mdyDates) into date. Answers StatusOk, or StatusError8
// when v is no valid date from 1901 to 2099.
int ParseDate(double v, CalendarDate& date);
bool IsValidDate(int day, int month, int year);
bool IsLeapYear(int year);
// Days before the first of the month in a year whose February has 30 days.
int DaysBeforeMonth(int month);
// Days from the calendar's origin through the end of the year.
int DaysThroughYear(int year);
// Gregorian day number: 1 January 1901 is 693961.
int DayNumber(int day, int month, int year);
// The date of a Gregorian day number: the inverse of DayNumber.
CalendarDate DateFromDayNumber(int dayNumber);
// 1 Monday to 7 Sunday.
int DayOfWeek(int day, int month, int year);
// The shorter day count of the day-difference key and the bonds. It takes the day as it is,
// without checking it against the month's length.
double ActualDayNumber(int day, int month, int year);
// Days from the earlier to the later date on the 30/360 basis.
int Days360(const CalendarDate& later, const CalendarDate& earlier);
// Writes the date and its day of the week into the display line in the current format.
void ShowDate(int day, int month, int year);

void DateKey();
void DeltaDays();
void SetDmyDates();  // g 4
void SetMdyDates();  // g 5
