#pragma once
// The doctor's report as the user reads it and as scripts read it. Pure
// functions: the same report always gives the same bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "doctor/DoctorReport.h"

namespace vantik::doctor {

// A time span as people say it: "47 s", "3 min 20 s", "1 h 3 min", "2 d 5 h".
std::string AgeText(std::int64_t seconds);

// Plain "subject: finding" lines, each ended by "\n". Control bytes taken from
// files, names or variables are shown as <XX>.
std::string FormatReportText(const DoctorReport& report);

// One JSON object on one line, ended by "\n".
std::string FormatReportJson(const DoctorReport& report);

// A JSON string for text in the system's ANSI code page: quotes, backslashes
// and control bytes escaped, every byte from 0x80 up written as \u00XX.
std::string JsonQuoted(std::string_view text);

}  // namespace vantik::doctor
