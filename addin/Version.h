#pragma once
// The add-in's version, in the one place it is written: the resource script's
// version record takes it from here, and the package's name from the record.
// Read by the resource compiler and by tools/make-dist, so plain macros only.

#define VANTIK_VERSION 1, 0, 0, 1

#define VANTIK_TEXT_OF(...) #__VA_ARGS__
#define VANTIK_TEXT(...) VANTIK_TEXT_OF(__VA_ARGS__)
// "1, 0, 0, 1" with its terminator, as the record's string values carry it.
#define VANTIK_VERSION_TEXT VANTIK_TEXT(VANTIK_VERSION) "\0"
