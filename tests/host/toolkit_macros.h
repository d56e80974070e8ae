/* Macros of the names klav.h uses, as a windowing toolkit's header defines them (X11's X.h
 * defines Success as 0). */
#define Success 0
#define Failure Failure_of_the_toolkit
#define ScreenInfo ScreenInfo_of_the_toolkit
