/*
 * Both exported calls find the source's connection point for one event interface through its
 * connection point container, then advise or unadvise the sink on it. Each answers the status of
 * the first step that fails.
 */
#include "com/ConnectionPoints.h"

#include "com/ComPtr.h"

namespace vantik {
namespace {
// A null source answers E_INVALIDARG before any call is made. A source without a container answers
// its own QueryInterface status.
HRESULT FindPoint(IUnknown* source, REFIID eventInterface, ComPtr<IConnectionPoint>& point) {
    if (!source) return E_INVALIDARG;
    ComPtr<IConnectionPointContainer> container;
    HRESULT result = source->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    if (FAILED(result)) return result;
    return container->FindConnectionPoint(eventInterface, point.Put());
}
}  // namespace

HRESULT AdviseSink(IUnknown* source, REFIID eventInterface, IUnknown* sink, DWORD* cookie) {
    ComPtr<IConnectionPoint> point;
    HRESULT result = FindPoint(source, eventInterface, point);
    return FAILED(result) ? result : point->Advise(sink, cookie);
}

HRESULT UnadviseSink(IUnknown* source, REFIID eventInterface, DWORD cookie) {
    ComPtr<IConnectionPoint> point;
    HRESULT result = FindPoint(source, eventInterface, point);
    return FAILED(result) ? result : point->Unadvise(cookie);
}

}  // namespace vantik
