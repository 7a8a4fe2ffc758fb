// A part of an object that others hold as an object of its own: QueryInterface
// answers for the part alone and is symmetric from each of its interfaces,
// inside an aggregate too, while every reference counts on the whole (on the
// outer object, inside an aggregate).
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>

#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/ContainedObject.h"

namespace vantik::test {
namespace {

class Part final : public ContainedObject<IPersist, IID_IPersist> {
public:
    explicit Part(IUnknown& owner) : ContainedObject(owner) {}
    STDMETHODIMP GetClassID(CLSID* id) override {
        *id = CLSID_NULL;
        return S_OK;
    }
};

class Whole final : public ComObject<Whole, Facet<IUnknown>> {
public:
    Whole() { latest = this; }
    Part part{Counter()};
    // Inside an aggregate the whole hands out only its own IUnknown, which
    // does not lead to the object: the test finds it here.
    static inline Whole* latest = nullptr;
};

// Takes a whole into its aggregate and counts its own references.
class Outer final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    ULONG references = 1;
};

void ExpectAnObjectOfItsOwn(Part& part) {
    ComPtr<IUnknown> identity;
    ASSERT_EQ(part.QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<void*>(identity.Get()), static_cast<void*>(static_cast<IPersist*>(&part)));
    for (const IID* iid : {&IID_IPersist, &IID_IUnknown}) {
        ComPtr<IUnknown> answer;
        ASSERT_EQ(identity->QueryInterface(*iid, answer.PutVoid()), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(answer->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
    }
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(part.QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(ContainedObjectTest, APartAnswersForItselfAndCountsOnItsWhole) {
    ComPtr<IUnknown> whole;
    ASSERT_EQ(CreateComInstance<Whole>(IID_IUnknown, whole.PutVoid()), S_OK);
    Part& part = Whole::latest->part;
    ExpectAnObjectOfItsOwn(part);
    EXPECT_EQ(part.AddRef(), 2u);
    EXPECT_EQ(whole->Release(), 1u);
    // The whole lives on through a reference to its part alone.
    whole.Detach();
    EXPECT_EQ(part.Release(), 0u);
}

TEST(ContainedObjectTest, InsideAnAggregateAPartStillAnswersForItselfAndCountsOnTheOuterObject) {
    Outer outer;
    ComPtr<IUnknown> inner;
    ASSERT_EQ(CreateComInstance<Whole>(IID_IUnknown, inner.PutVoid(), &outer), S_OK);
    Part& part = Whole::latest->part;
    ExpectAnObjectOfItsOwn(part);
    EXPECT_EQ(outer.references, 1u);
    part.AddRef();
    EXPECT_EQ(outer.references, 2u);
    part.Release();
    EXPECT_EQ(outer.references, 1u);
}

}  // namespace
}  // namespace vantik::test
