#pragma once
// The tool object's sink for the host's HostEvents. It lives inside the tool
// object and counts its references there, so the host's event connection keeps
// the tool alive until link end disconnects it; to the host it is an object of
// its own, which answers for the events alone.
#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "HostInterfaces.h"
#include "com/ComPtr.h"
#include "com/ContainedObject.h"

namespace vantik {

class VantikTool;

class HostEventSink final : public ContainedObject<IDispatch, IID_IDispatch, DIID_HostEvents> {
public:
    static constexpr DWORD kNotConnected = 0xFEFEFEFE;

    explicit HostEventSink(VantikTool& tool);

    HRESULT Connect(IUnknown* eventSource);
    HRESULT Disconnect(IUnknown* eventSource);
    void ForgetConnection() { cookie_ = kNotConnected; }
    DWORD Cookie() const { return cookie_; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override;

    // What the host's library declares of one event, read once with the library,
    // so that dispatching an event needs no walk of the type information.
    struct EventDeclaration {
        DISPID id;
        UINT index;       // of its description in the type information
        UINT parameters;  // declared
    };

private:
    HRESULT Dispatch(DISPID id, DISPPARAMS* parameters, VARIANT* result, UINT* argumentError);
    ITypeInfo* EventTypeInfo();
    const EventDeclaration* DeclarationOf(DISPID id);

    VantikTool& tool_;
    DWORD cookie_ = kNotConnected;
    ComPtr<ITypeInfo> eventTypeInfo_;
    std::vector<EventDeclaration> declarations_;
};

}  // namespace vantik
