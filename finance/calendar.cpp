// Calendar arithmetic on dates keyed as numbers (MM.DDYYYY, or DD.MMYYYY with "D.MY" shown),
// valid from 1 January 1901 to 31 December 2099. DATE steps through Gregorian day numbers; the
// day difference uses a shorter actual day count, which gives the same differences.
#include "finance/calendar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "platform/system.h"
#include "run/runner.h"

namespace {

constexpr int MONTH_LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day counts of DATE beyond this many days in either direction are refused.
constexpr double DATE_SPAN = 73000;

// The date in the current format as the keyed number: MM.DDYYYY or DD.MMYYYY.
double DateAsNumber(const CalendarDate& date) {
    double a = calc.mdyDates ? date.day : date.month;
    double b = calc.mdyDates ? date.month : date.day;
    return (a * 0.01 + date.year * 0.000001) + b;
}

// Reads count characters of text as a decimal number; -1 when one of them is no digit.
int ReadField(const char* text, int count) {
    int value = 0;
    for (int k = 0; k < count; k++) {
        if (text[k] < '0' || text[k] > '9') return -1;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

}  // namespace

int ParseDate(double v, CalendarDate& date) {
    bool inRange = calc.mdyDates ? (v > 1.01 && v < 12.32) : (v > 0 && v < 31.13);
    if (!inRange) return StatusError8;
    char text[32];
    PrintFixed(v, 10, text, sizeof text);  // the point is "." in every locale
    const char* point = std::strchr(text, '.');
    if (point == nullptr || std::strlen(point) < 7) return StatusError8;
    int first = ReadField(text, static_cast<int>(point - text));
    int second = ReadField(point + 1, 2);
    int year = ReadField(point + 3, 4);
    date.month = calc.mdyDates ? first : second;
    date.day = calc.mdyDates ? second : first;
    date.year = year;
    return IsValidDate(date.day, date.month, date.year) ? StatusOk : StatusError8;
}

bool IsValidDate(int day, int month, int year) {
    if (day < 1 || month < 1 || month > 12 || year < 1901 || year > 2099) return false;
    int length = month == 2 && IsLeapYear(year) ? 29 : MONTH_LENGTHS[month - 1];
    return day <= length;
}

bool IsLeapYear(int year) {
    if (year % 400 == 0) return true;
    if (year % 4 != 0) return false;
    return year % 100 != 0;
}

int DaysBeforeMonth(int month) { return (3057 * month - 3007) / 100; }

int DaysThroughYear(int year) { return 365 * year + year / 4 - year / 100 + year / 400; }

int DayNumber(int day, int month, int year) {
    int c = month <= 2 ? 0 : (IsLeapYear(year) ? 1 : 2);
    return day + DaysBeforeMonth(month) - c + DaysThroughYear(year - 1);
}

CalendarDate DateFromDayNumber(int dayNumber) {
    int year = static_cast<int>((400LL * dayNumber) / 146097);
    while (DaysThroughYear(year) < dayNumber) year = year + 1;
    int r = dayNumber - DaysThroughYear(year - 1);
    if (r > 59) {
        if (!IsLeapYear(year)) {
            r = r + 2;
        } else if (r > 60) {
            r = r + 1;
        }
    }
    CalendarDate date;
    date.year = year;
    date.month = (100 * r + 3007) / 3057;
    date.day = r - DaysBeforeMonth(date.month);
    return date;
}

int DayOfWeek(int day, int month, int year) {
    int m = month + 1;
    int y = year;
    if (month <= 2) {
        m = month + 13;
        y = year - 1;
    }
    int w = ((26 * m) / 10 + y / 400 - y / 100 + y / 4 + day + y + 6) % 7;
    return w == 0 ? 7 : w;
}

double ActualDayNumber(int day, int month, int year) {
    double x = 0;
    double z = year - 1;
    if (month > 2) {
        x = std::trunc(0.4 * month + 2.3);
        z = year;
    }
    // 365 multiplies the year itself, not the shifted year of January and February.
    return ((std::trunc(0.25 * z) + 31.0 * (month - 1)) + 365.0 * year + day) - x;
}

int Days360(const CalendarDate& later, const CalendarDate& earlier) {
    int z1 = earlier.day == 31 ? 30 : earlier.day;
    int z2 = later.day == 31 && (earlier.day == 30 || earlier.day == 31) ? 30 : later.day;
    return ((30 * later.month + 360 * later.year) + z2) -
           ((30 * earlier.month + 360 * earlier.year) + z1);
}

void ShowDate(int day, int month, int year) {
    char text[MANTISSA_SIZE];
    int first = calc.mdyDates ? month : day;
    int second = calc.mdyDates ? day : month;
    std::snprintf(text, sizeof text, "%02d,%02d,%04d %d", first, second, year,
                  DayOfWeek(day, month, year));
    CopyAscii(calc.display.mantissaText, MANTISSA_SIZE, text);
    CopyAscii(calc.display.exponentText, EXPONENT_SIZE, "");
}

// DATE: the date in Y plus the whole days in X. The result replaces both (the stack drops) and
// the display shows it with its day of the week; during a program run it stays for a second.
void DateKey() {
    CalendarDate start;
    if (ParseDate(calc.Y, start) != StatusOk || !(std::fabs(calc.X) < DATE_SPAN)) {
        ShowStatus(StatusError8, true);
        return;
    }
    int dayNumber =
        DayNumber(start.day, start.month, start.year) + static_cast<int>(std::trunc(calc.X));
    CalendarDate result = DateFromDayNumber(dayNumber);
    if (!IsValidDate(result.day, result.month, result.year)) {
        ShowStatus(StatusError8, true);
        return;
    }
    DropStack(true);
    calc.X = RoundTo10Digits(DateAsNumber(result));
    ShowDate(result.day, result.month, result.year);
    FinishOperation(LiftEnabled);
    if (calc.runActive) WorkerSleep(1000);
}

// Days from the date in Y to the date in X: actual days in X, the 30/360 count in Y.
void DeltaDays() {
    CalendarDate later;
    CalendarDate earlier;
    if (ParseDate(calc.X, later) != StatusOk || ParseDate(calc.Y, earlier) != StatusOk) {
        ShowStatus(StatusError8, true);
        return;
    }
    SaveLastX();
    calc.X = RoundTo10Digits(ActualDayNumber(later.day, later.month, later.year) -
                             ActualDayNumber(earlier.day, earlier.month, earlier.year));
    calc.Y = RoundTo10Digits(Days360(later, earlier));
    ShowX();
    FinishOperation(LiftEnabled);
}

void SetDmyDates() {
    calc.mdyDates = 0;
    ShowX();
    FinishOperation(LiftEnabled);
}

void SetMdyDates() {
    calc.mdyDates = 1;
    ShowX();
    FinishOperation(LiftEnabled);
}
