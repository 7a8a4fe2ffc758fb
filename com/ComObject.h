#pragma once
// The small object framework the add-in and the reference host build their COM
// classes on: reference counting, QueryInterface from the list of interfaces a
// class names, aggregation into an outer object, the module lock count, and
// FinalConstruct / FinalRelease hooks.
#include <windows.h>
#include <oaidl.h>
#include <new>
#include <tuple>
#include <type_traits>

namespace vantik {

// Objects alive plus server locks; a module may unload only at zero.
class ModuleLock {
public:
    static void Add() { ::InterlockedIncrement(&count_); }
    static void Remove() { ::InterlockedDecrement(&count_); }
    static LONG Count() { return count_; }

private:
    static inline LONG count_ = 0;
};

// One interface of a class, with nothing added.
template <class I>
struct Facet : I {
    using Interface = I;
};

template <class T>
HRESULT CreateComInstance(REFIID iid, void** object, IUnknown* outer = nullptr);

template <class Derived, class... Facets>
class ComObject : public Facets... {
public:
    // Every object keeps the module loaded, except the cached class factory.
    static constexpr bool kLocksModule = true;

    ComObject() {
        if constexpr (Derived::kLocksModule) ModuleLock::Add();
    }
    virtual ~ComObject() {
        if constexpr (Derived::kLocksModule) ModuleLock::Remove();
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The IUnknown of every interface: the object's own, or the outer object's
    // when this one is part of an aggregate.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return outer_ ? outer_->QueryInterface(iid, object) : OwnQueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_ ? outer_->AddRef() : OwnAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_ ? outer_->Release() : OwnRelease(); }

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    IUnknown* Identity() { return outer_ ? outer_ : static_cast<IUnknown*>(static_cast<FirstFacet*>(this)); }
    // Whose AddRef and Release count this object's references, whenever they
    // are called: its own, or the outer object's once it joined an aggregate.
    // For its parts that other objects hold (ContainedObject).
    IUnknown& Counter() { return *static_cast<IUnknown*>(static_cast<FirstFacet*>(this)); }

protected:
    ULONG ReferenceCount() const { return static_cast<ULONG>(references_); }

private:
    template <class T>
    friend HRESULT CreateComInstance(REFIID iid, void** object, IUnknown* outer);

    using FirstFacet = std::tuple_element_t<0, std::tuple<Facets...>>;

    // What the outer object of an aggregate holds: the only IUnknown whose
    // answers and count are this object's own.
    class OwnUnknown final : public IUnknown {
    public:
        explicit OwnUnknown(ComObject& object) : object_(object) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
            return object_.OwnQueryInterface(iid, object);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return object_.OwnAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return object_.OwnRelease(); }

    private:
        ComObject& object_;
    };

    HRESULT OwnQueryInterface(REFIID iid, void** object) {
        if (!object) return E_POINTER;
        if (outer_ && ::IsEqualIID(iid, IID_IUnknown)) {
            *object = &ownUnknown_;
        } else {
            *object = FindInterface(iid);
        }
        if (!*object) return E_NOINTERFACE;
        static_cast<IUnknown*>(*object)->AddRef();
        return S_OK;
    }
    // Atomic: the COM runtime hands a cached class factory to every thread
    // that asks for it, and any of them may release it.
    ULONG OwnAddRef() { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
    ULONG OwnRelease() {
        const ULONG left = static_cast<ULONG>(::InterlockedDecrement(&references_));
        if (left == 0) {
            // Keeps a release made by FinalRelease itself from destroying twice.
            references_ = 1;
            static_cast<Derived*>(this)->FinalRelease();
            delete static_cast<Derived*>(this);
        }
        return left;
    }

    void* FindInterface(REFIID iid) {
        if (::IsEqualIID(iid, IID_IUnknown)) return Identity();
        void* found = nullptr;
        ((found = found ? found : Match<Facets>(iid)), ...);
        if (!found && ::IsEqualIID(iid, IID_IDispatch)) found = FirstDispatch<Facets...>();
        return found;
    }
    template <class F>
    void* Match(REFIID iid) {
        return ::IsEqualIID(iid, __uuidof(typename F::Interface))
                   ? static_cast<typename F::Interface*>(static_cast<F*>(this))
                   : nullptr;
    }
    // IDispatch is answered by the first interface that is a dispatch interface.
    template <class F, class... Rest>
    void* FirstDispatch() {
        if constexpr (std::is_base_of_v<IDispatch, typename F::Interface>) {
            return static_cast<IDispatch*>(static_cast<F*>(this));
        } else if constexpr (sizeof...(Rest) > 0) {
            return FirstDispatch<Rest...>();
        } else {
            return nullptr;
        }
    }

    LONG references_ = 0;
    // Not counted: the outer object owns this one, never the other way round.
    IUnknown* outer_ = nullptr;
    OwnUnknown ownUnknown_{*this};
};

// Creates an object the way a class factory does: FinalConstruct runs while the
// object holds one reference of its own, then the requested interface is handed
// out. With an outer object the new one joins it as part of an aggregate, and
// only its own IUnknown can be asked for.
template <class T>
HRESULT CreateComInstance(REFIID iid, void** object, IUnknown* outer) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && !::IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    T* instance = new (std::nothrow) T();
    if (!instance) return E_OUTOFMEMORY;
    instance->outer_ = outer;
    IUnknown& own = instance->ownUnknown_;
    own.AddRef();
    HRESULT result = instance->FinalConstruct();
    if (SUCCEEDED(result)) result = own.QueryInterface(iid, object);
    own.Release();
    return result;
}

}  // namespace vantik
