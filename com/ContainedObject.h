#pragma once
// A part of a COM object that other objects hold as an object of its own: an
// event sink that the host's connection point holds, a connection point that
// a sink's owner holds. Its QueryInterface answers for the part alone (its
// IUnknown and the interfaces it names, each with the same pointer), whether
// or not its owner is part of an aggregate, so that QueryInterface from any of
// its interfaces is symmetric and transitive, as COM wants. Its references are
// counted in its owner's count (the outer object's, inside an aggregate): a
// reference to the part keeps the whole alive.
#include <windows.h>
#include <unknwn.h>

namespace vantik {

template <class Interface, const IID&... Answered>
class ContainedObject : public Interface {
public:
    ContainedObject(const ContainedObject&) = delete;
    ContainedObject& operator=(const ContainedObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) final {
        if (!object) return E_POINTER;
        if (!::IsEqualIID(iid, IID_IUnknown) && !(::IsEqualIID(iid, Answered) || ...)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() final { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() final { return owner_.Release(); }

protected:
    // owner counts the references: the owning ComObject's Counter().
    explicit ContainedObject(IUnknown& owner) : owner_(owner) {}
    ~ContainedObject() = default;

private:
    IUnknown& owner_;
};

}  // namespace vantik
