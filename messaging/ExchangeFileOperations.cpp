#include "messaging/ExchangeFileOperations.h"

namespace vantik {
namespace {
std::FILE* Open(const char* path, const char* mode) { return std::fopen(path, mode); }
std::size_t Write(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream);
}
bool Flush(std::FILE* stream) { return std::fflush(stream) == 0; }
bool Close(std::FILE* stream) { return std::fclose(stream) == 0; }
bool Remove(const char* path) { return std::remove(path) == 0; }
}  // namespace

ExchangeFileOperations RuntimeExchangeFileOperations() { return {&Open, &Write, &Flush, &Close, &Remove}; }

ExchangeFileOperations& ExchangeFileIo() {
    static ExchangeFileOperations operations = RuntimeExchangeFileOperations();
    return operations;
}

}  // namespace vantik
