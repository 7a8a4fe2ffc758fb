#pragma once
// What every fuzz target shares: properties that end the run as a crash does,
// and copies that AddressSanitizer guards to the last byte.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantik::fuzz {

// A broken property aborts, so that libFuzzer keeps the input as a finding and
// the run fails.
inline void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

// The bytes in a heap block of exactly their size: a read past the end, or
// past a terminator that the code was told is there, is reported rather than
// landing in a string's spare capacity.
class ExactBytes {
public:
    explicit ExactBytes(std::string_view bytes) : bytes_(new char[bytes.size()]), size_(bytes.size()) {
        if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// The same for a zero-terminated text: exactly its bytes and the terminator.
class ExactText {
public:
    explicit ExactText(std::string_view text) : bytes_(std::string(text) + '\0') {}
    const char* c_str() const { return bytes_.view().data(); }

private:
    ExactBytes bytes_;
};

// The input's fields between the separator bytes (an empty input is one empty field).
inline std::vector<std::string> SplitFields(std::string_view input, char separator) {
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t end = input.find(separator);
        fields.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) return fields;
        input.remove_prefix(end + 1);
    }
}

inline std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    for (std::size_t position = 0;;) {
        const std::size_t found = text.find(from, position);
        result.append(text.substr(position, found - position));
        if (found == std::string_view::npos) return result;
        result.append(to);
        position = found + from.size();
    }
}

}  // namespace vantik::fuzz
