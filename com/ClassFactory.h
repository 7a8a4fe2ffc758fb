#pragma once
#include "com/ComObject.h"
#include "com/EntryGuard.h"

namespace vantik {

template <class T>
class ClassFactory final : public ComObject<ClassFactory<T>, Facet<IClassFactory>> {
public:
    // Cached by the module until it unloads; only LockServer holds the module.
    static constexpr bool kLocksModule = false;

    // An outer object may take the new object into its aggregate, asking for
    // the new object's own IUnknown; anything else with it is refused.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        return Guarded([&] { return CreateComInstance<T>(iid, object, outer); });
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) {
            ModuleLock::Add();
        } else {
            ModuleLock::Remove();
        }
        return S_OK;
    }
};

}  // namespace vantik
