#pragma once
// The file operations that the command channel writes a batch with and that
// the incoming reader deletes its file with, in one place, so that a test can
// make one of them fail and see what is left on disk.
#include <cstddef>
#include <cstdio>

namespace vantik {

struct ExchangeFileOperations {
    std::FILE* (*open)(const char* path, const char* mode);
    // How many bytes reached the stream.
    std::size_t (*write)(std::FILE* stream, const char* data, std::size_t size);
    bool (*flush)(std::FILE* stream);
    // The stream is gone afterwards whatever the answer.
    bool (*close)(std::FILE* stream);
    bool (*remove)(const char* path);
};

// The runtime's own operations.
ExchangeFileOperations RuntimeExchangeFileOperations();
// The operations the exchange files are handled with; the runtime's unless a test set others.
ExchangeFileOperations& ExchangeFileIo();

}  // namespace vantik
