#pragma once
// The host's document and name lists as the add-in calls them: every failing
// call raises HostError, which the add-in's event handlers, tick and reader catch.
#include <string>
#include <vector>

#include "HostInterfaces.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/HostError.h"

namespace vantik {

// Raises HostError for a negative status.
inline void CheckHostStatus(HRESULT status, const char* interfaceName) {
    if (FAILED(status)) throw HostError(status, interfaceName);
}

// A list obtained from the host; released when this goes out of scope.
class HostNameList {
public:
    explicit HostNameList(ComPtr<IHostNameList> list) : list_(std::move(list)) {}
    long Count() const;
    // `index` runs from 1 to Count().
    std::string Item(long index) const;
    // The item as the host gave it; Item is this in the add-in's code page.
    // Inline: a send asks it once per name of lists of any length.
    Bstr WideItem(long index) const {
        Bstr name;
        CheckHostStatus(list_->Item(index, name.Put()), "IHostNameList");
        return name;
    }

private:
    ComPtr<IHostNameList> list_;
};

struct ComponentInstanceLists {
    HostNameList instances;
    HostNameList symbols;
    HostNameList sheets;
};

struct SelectionAndHighlight {
    HostNameList selected;
    HostNameList highlighted;
};

// Borrows the document for the calls; takes no reference of its own.
class HostDocument {
public:
    explicit HostDocument(IHostDocument* document) : document_(document) {}

    HostNameList SelectedNets() const;
    void ToolTerminated(const std::string& toolName) const;
    HostNameList SelectedPins() const;
    HostNameList SelectedComponents() const;
    void UnselectAll() const;
    void SelectInstance(const std::string& instance) const;
    void SelectNet(const std::string& net) const;
    void SelectPin(const std::string& component, const std::string& pin) const;
    // The first list holds the component's schematic instance names.
    HostNameList GetComponentInstances(const std::string& component) const;
    HostNameList GetPinInstances(const std::string& component, const std::string& pin) const;
    HostNameList HighlightedComponents() const;
    void SwitchToLayout() const;
    SelectionAndHighlight GetSelectionAndHighlight() const;
    HostNameList HighlightEventComponents() const;
    // Its status is looked at instead of raised: EndUpdate follows only a success.
    HRESULT BeginUpdate() const;
    void EndUpdate() const;
    bool PreferLocalExchange() const;

private:
    // A document call that hands out one list.
    using ListCall = HRESULT (STDMETHODCALLTYPE IHostDocument::*)(IHostNameList**);
    HostNameList ListFrom(ListCall call) const;

    IHostDocument* document_;
};

}  // namespace vantik
