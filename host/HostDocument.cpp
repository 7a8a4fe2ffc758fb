/*
 * Calls the host's document on the add-in's behalf: each call forwards to IHostDocument, and a
 * failing HRESULT becomes HostError through CheckHostStatus. A list result goes out as a
 * HostNameList that owns the COM reference. List results pass through TakeList, which takes
 * ownership before it checks the status, so a returned list is released even when the call failed.
 * Calls that fill several lists keep only the first and release the others at once.
 */
#include "host/HostDocument.h"

#include "com/Bstr.h"

namespace vantik {
namespace {
constexpr const char* kDocument = "IHostDocument";
constexpr const char* kNameList = "IHostNameList";

// A list call that succeeds without a list is a failure of the host as well.
HostNameList TakeList(HRESULT status, IHostNameList* list, const char* interfaceName) {
    // Attaching before the check means a list returned together with a failing status is still
    // released when CheckHostStatus throws.
    ComPtr<IHostNameList> owned = ComPtr<IHostNameList>::Attach(list);
    CheckHostStatus(status, interfaceName);
    // A success with a null list becomes E_POINTER.
    if (!owned) throw HostError(E_POINTER, interfaceName);
    return HostNameList(std::move(owned));
}

void ReleaseAll(std::initializer_list<IHostNameList*> lists) {
    for (IHostNameList* list : lists) {
        if (list) list->Release();
    }
}
}  // namespace

long HostNameList::Count() const {
    long count = 0;
    CheckHostStatus(list_->Count(&count), kNameList);
    return count;
}

std::string HostNameList::Item(long index) const { return WideItem(index).ToAnsi(); }

HostNameList HostDocument::SelectedNets() const { return ListFrom(&IHostDocument::SelectedNets); }

void HostDocument::ToolTerminated(const std::string& toolName) const {
    CheckHostStatus(document_->ToolTerminated(Bstr::FromAnsi(toolName).Get()), kDocument);
}

HostNameList HostDocument::SelectedPins() const { return ListFrom(&IHostDocument::SelectedPins); }

HostNameList HostDocument::SelectedComponents() const { return ListFrom(&IHostDocument::SelectedComponents); }

void HostDocument::UnselectAll() const { CheckHostStatus(document_->UnselectAll(), kDocument); }

void HostDocument::SelectInstance(const std::string& instance) const {
    CheckHostStatus(document_->SelectInstance(Bstr::FromAnsi(instance).Get()), kDocument);
}

void HostDocument::SelectNet(const std::string& net) const {
    CheckHostStatus(document_->SelectNet(Bstr::FromAnsi(net).Get()), kDocument);
}

void HostDocument::SelectPin(const std::string& component, const std::string& pin) const {
    CheckHostStatus(document_->SelectPin(Bstr::FromAnsi(component).Get(), Bstr::FromAnsi(pin).Get()), kDocument);
}

// The host fills three lists and only the first is kept.
HostNameList HostDocument::GetComponentInstances(const std::string& component) const {
    IHostNameList* lists[3] = {};
    HRESULT status =
        document_->GetComponentInstances(Bstr::FromAnsi(component).Get(), &lists[0], &lists[1], &lists[2]);
    // The extra lists are released before TakeList, because TakeList may throw and nothing else
    // owns them.
    ReleaseAll({lists[1], lists[2]});
    return TakeList(status, lists[0], kDocument);
}

HostNameList HostDocument::GetPinInstances(const std::string& component, const std::string& pin) const {
    IHostNameList* lists[4] = {};
    HRESULT status = document_->GetPinInstances(Bstr::FromAnsi(component).Get(), Bstr::FromAnsi(pin).Get(),
                                                &lists[0], &lists[1], &lists[2], &lists[3]);
    ReleaseAll({lists[1], lists[2], lists[3]});
    return TakeList(status, lists[0], kDocument);
}

HostNameList HostDocument::HighlightedComponents() const { return ListFrom(&IHostDocument::HighlightedComponents); }

void HostDocument::SwitchToLayout() const { CheckHostStatus(document_->SwitchToLayout(), kDocument); }

SelectionAndHighlight HostDocument::GetSelectionAndHighlight() const {
    IHostNameList* selected = nullptr;
    IHostNameList* highlighted = nullptr;
    HRESULT status = document_->GetSelectionAndHighlight(&selected, &highlighted);
    // The highlighted list gets an owner before the selected one is checked, so a throw from the
    // first TakeList still releases it; Detach then hands it to the second TakeList.
    ComPtr<IHostNameList> highlightedOwner = ComPtr<IHostNameList>::Attach(highlighted);
    HostNameList selectedList = TakeList(status, selected, kDocument);
    HostNameList highlightedList = TakeList(status, highlightedOwner.Detach(), kDocument);
    return {std::move(selectedList), std::move(highlightedList)};
}

HostNameList HostDocument::HighlightEventComponents() const { return ListFrom(&IHostDocument::HighlightEventComponents); }

HostNameList HostDocument::ListFrom(ListCall call) const {
    IHostNameList* list = nullptr;
    // Calls the given member through the borrowed document pointer.
    const HRESULT status = (document_->*call)(&list);
    return TakeList(status, list, kDocument);
}

HRESULT HostDocument::BeginUpdate() const { return document_->BeginUpdate(); }

void HostDocument::EndUpdate() const { CheckHostStatus(document_->EndUpdate(), kDocument); }

bool HostDocument::PreferLocalExchange() const {
    VARIANT_BOOL preferLocal = VARIANT_FALSE;
    CheckHostStatus(document_->PreferLocalExchange(&preferLocal), kDocument);
    // Only VARIANT_TRUE counts as true; any other non-zero value reads as false.
    return preferLocal == VARIANT_TRUE;
}

}  // namespace vantik
