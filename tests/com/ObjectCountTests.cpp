// The counts behind every object of the COM layer, and the module lock, are
// changed by more than one thread at once: the COM runtime hands the cached
// class factory to any thread that asks, and objects may be released anywhere.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "com/ClassFactory.h"
#include "com/ComObject.h"

namespace vantik::test {
namespace {

class Counted final : public ComObject<Counted, Facet<IUnknown>> {};

constexpr int kRounds = 200000;

// Runs two threads that each do one round kRounds times, started together.
template <class Round>
void InTwoThreads(Round round) {
    HANDLE start = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto body = [&] {
        ::WaitForSingleObject(start, INFINITE);
        for (int i = 0; i < kRounds; ++i) round();
    };
    std::thread first(body);
    std::thread second(body);
    ::SetEvent(start);
    first.join();
    second.join();
    ::CloseHandle(start);
}

TEST(ObjectCountTest, TwoThreadsTakingAndReleasingTheFactoryLeaveItsCountWhereItWas) {
    const LONG moduleLocks = ModuleLock::Count();
    auto* factory = new ClassFactory<Counted>();
    factory->AddRef();  // the module's cached reference

    InTwoThreads([factory] {
        IClassFactory* handedOut = nullptr;
        if (SUCCEEDED(factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&handedOut)))) {
            handedOut->Release();
        }
    });
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);

    // Objects made and released in both threads: every one of them held the
    // module, and gave it back.
    InTwoThreads([factory] {
        IUnknown* object = nullptr;
        if (SUCCEEDED(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)))) {
            object->AddRef();
            object->Release();
            object->Release();
        }
        factory->LockServer(TRUE);
        factory->LockServer(FALSE);
    });
    EXPECT_EQ(ModuleLock::Count(), moduleLocks);
    EXPECT_EQ(factory->Release(), 0u);
}

}  // namespace
}  // namespace vantik::test
