/*
 * Gathers the runtime's stream and remove calls into one replaceable table of function pointers.
 */
#include "messaging/ExchangeFileOperations.h"

#include "fsutil/FileText.h"

namespace vantik {
namespace {
bool Remove(const char* path) { return std::remove(path) == 0; }
}  // namespace

ExchangeFileOperations RuntimeExchangeFileOperations() {
    return {&OpenStream, &WriteToStream, &FlushStream, &CloseStream, &Remove};
}

ExchangeFileOperations& ExchangeFileIo() {
    // Built once, on the first call; whatever a test stores through the returned reference stays
    // for the rest of the process.
    static ExchangeFileOperations operations = RuntimeExchangeFileOperations();
    return operations;
}

}  // namespace vantik
