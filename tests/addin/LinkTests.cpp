// Link start and link end through the real DLL, as the host drives them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <functional>
#include <string>

#include "VantikToolSX.h"
#include "base/UniqueResource.h"
#include "com/TypeDescriptions.h"
#include "tests/addin/HostFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

// The lock-file line expected for this process: a fixed tool name, a space, the process id and
// CRLF. Tests compare whole file contents against it.
std::string OwnEntry() { return "Routana " + std::to_string(::GetCurrentProcessId()) + "\r\n"; }

using LinkTest = HostFixture;

TEST_F(LinkTest, ClassFactoryServesTheToolWithItsInterfaces) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool.TryAs<IHostToolLink2>());
    // Late binding reaches the tool's own dispatch interface, described by its own library.
    ComPtr<IVantikTool> own = tool.TryAs<IVantikTool>();
    ComPtr<IDispatch> dispatch = tool.TryAs<IDispatch>();
    ASSERT_TRUE(own);
    ASSERT_TRUE(dispatch);
    // Both queries must give the same pointer, so IDispatch is served by the tool's own dispatch
    // interface and not by a second implementation.
    EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(own.Get()));
    {
        ComPtr<ITypeInfo> info;
        // Asks for type info index 0 with locale 0; the GUID it describes must be the tool's own
        // interface, not the host's.
        ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.Put()), S_OK);
        const TypeAttributes attributes = AttributesOf(info.Get());
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(::IsEqualGUID(attributes.Get().attributes->guid, IID_IVantikTool));
    }
    ComPtr<ISupportErrorInfo> errorInfo = tool.TryAs<ISupportErrorInfo>();
    ASSERT_TRUE(errorInfo);
    // Rich error info is promised only for the tool's own interface; the host's link interface
    // answers S_FALSE.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IVantikTool), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IHostToolLink), S_FALSE);
    // The tool is no event source, so it exposes no connection points.
    EXPECT_FALSE(tool.TryAs<IConnectionPointContainer>());

    // One identity whichever interface is asked.
    ComPtr<IUnknown> fromLink = tool.TryAs<IUnknown>();
    // COM identity rule: IUnknown reached through any interface must be the same pointer.
    ComPtr<IUnknown> fromNamed = tool.TryAs<IHostToolLink2>().TryAs<IUnknown>();
    EXPECT_EQ(fromLink.Get(), fromNamed.Get());
}

TEST_F(LinkTest, OnlyTheToolClassIsServed) {
    // Seeded with a non-null value to prove that a failed lookup clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(addIn.GetClassObject(IID_IHostToolLink, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // A null out pointer is rejected with E_POINTER even for the served class.
    EXPECT_EQ(addIn.GetClassObject(CLSID_VantikTool, IID_IClassFactory, nullptr), E_POINTER);

    // One factory, kept from the first request on.
    ComPtr<IClassFactory> first;
    ComPtr<IClassFactory> second;
    ASSERT_HRESULT_SUCCEEDED(addIn.GetClassObject(CLSID_VantikTool, IID_IClassFactory, first.PutVoid()));
    // Asking for IUnknown must give the same object as asking for IClassFactory, so the DLL keeps
    // one factory.
    ASSERT_HRESULT_SUCCEEDED(addIn.GetClassObject(CLSID_VantikTool, IID_IUnknown, second.PutVoid()));
    EXPECT_EQ(first.TryAs<IUnknown>().Get(), second.TryAs<IUnknown>().Get());
    ComPtr<IHostToolLink> tool;
    // CreateInstance checks the out pointer before anything else.
    EXPECT_EQ(first->CreateInstance(nullptr, IID_IHostToolLink, nullptr), E_POINTER);
    // An interface the tool lacks is refused with E_NOINTERFACE, and no object survives the
    // attempt.
    EXPECT_EQ(first->CreateInstance(nullptr, IID_IConnectionPointContainer, tool.PutVoid()), E_NOINTERFACE);
    // Both factory references are still held here, yet unloading is allowed: only live objects and
    // server locks keep the module.
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);
}

// An outer object that takes the tool into its aggregate: it answers IUnknown
// itself and hands every other interface to the tool's own IUnknown.
class OuterObject final : public IUnknown {
public:
    HRESULT Aggregate(REFIID iid) {
        // Passes this as the controlling unknown. Under COM aggregation rules only IUnknown may be
        // asked for, so any other iid must fail.
        return ::CoCreateInstance(CLSID_VantikTool, this, CLSCTX_INPROC_SERVER, iid, inner.PutVoid());
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (::IsEqualIID(iid, IID_IUnknown)) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Every other interface goes to the inner object's non-delegating IUnknown.
        return inner ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Never deletes, because the object lives on the stack; Release only counts, and the tests
    // read references to see who holds the outer object.
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    ULONG references = 1;  // the test's own, on the stack
    ComPtr<IUnknown> inner;
};

TEST_F(LinkTest, AnOuterObjectMayAggregateTheToolOnlyThroughItsOwnUnknown) {
    for (const IID* iid : {&IID_IHostToolLink, &IID_IDispatch, &IID_IVantikTool}) {
        OuterObject outer;
        // Aggregation that asks for anything but IUnknown must fail with CLASS_E_NOAGGREGATION and
        // leave inner null.
        EXPECT_EQ(outer.Aggregate(*iid), CLASS_E_NOAGGREGATION);
        EXPECT_FALSE(outer.inner);
    }
    // The refused creations leave no tool object behind.
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);

    OuterObject outer;
    ASSERT_EQ(outer.Aggregate(IID_IUnknown), S_OK);
    ASSERT_TRUE(outer.inner);
    // inner is the tool's own non-delegating IUnknown, which is distinct from the outer object.
    EXPECT_NE(static_cast<void*>(outer.inner.Get()), static_cast<void*>(&outer));
    EXPECT_EQ(outer.references, 1u);  // the tool holds no reference to its outer object
    // The tool's own IUnknown answers for itself.
    EXPECT_EQ(outer.inner.TryAs<IUnknown>().Get(), outer.inner.Get());

    ComPtr<IHostToolLink> link;
    ASSERT_EQ(outer.QueryInterface(IID_IHostToolLink, link.PutVoid()), S_OK);
    // Interfaces other than the inner IUnknown pass AddRef to the outer object, so the count goes
    // from 1 to 2.
    EXPECT_EQ(outer.references, 2u);  // counted on the outer object
    // Each answer is released at the end of its own iteration, which brings the count back to 2
    // after the loop.
    for (const IID* iid : {&IID_IUnknown, &IID_IHostToolLink2, &IID_ISupportErrorInfo}) {
        ComPtr<IUnknown> answer;
        ASSERT_EQ(link->QueryInterface(*iid, answer.PutVoid()), S_OK);
        if (*iid == IID_IUnknown) {
            // IUnknown asked through a delegating interface gives the outer object, as aggregation
            // requires.
            EXPECT_EQ(static_cast<void*>(answer.Get()), static_cast<void*>(&outer));
        }
    }
    EXPECT_EQ(outer.references, 2u);

    // The event sink inside the tool counts on the outer object as well.
    ASSERT_EQ(StartLink(link.Get(), designDirectory), S_OK);
    ASSERT_EQ(document->ConnectionCount(), 1u);
    // The sink's connection holds one more reference on the outer object, so the count goes from 2
    // to 3.
    EXPECT_EQ(outer.references, 3u);
    // To the host the sink is an object of its own, as it is outside an
    // aggregate: each interface it answers leads to one IUnknown, which answers
    // each of them again (QueryInterface is symmetric and transitive).
    {
        ComPtr<IDispatch> sink = document->Sinks().at(0);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(sink->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
        // Starting from 3, the copy of the sink taken from the host adds one reference and its
        // IUnknown adds another, and both are counted on the outer object.
        EXPECT_EQ(outer.references, 5u);
        // The sink's identity is an object of its own, not the outer object.
        EXPECT_NE(static_cast<void*>(identity.Get()), static_cast<void*>(&outer));
        for (const IID* iid : {&DIID_HostEvents, &IID_IDispatch, &IID_IUnknown}) {
            ComPtr<IUnknown> answer;
            ASSERT_EQ(identity->QueryInterface(*iid, answer.PutVoid()), S_OK);
            ComPtr<IUnknown> back;
            ASSERT_EQ(answer->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
            EXPECT_EQ(back.Get(), identity.Get());
        }
        ComPtr<IUnknown> tool;
        // The sink offers no way back to the tool's interfaces.
        EXPECT_EQ(identity->QueryInterface(IID_IHostToolLink, tool.PutVoid()), E_NOINTERFACE);
    }
    EXPECT_EQ(link->EndLink(), S_OK);
    // The sink references went with the block, which left 3, and link end drops the connection,
    // which leaves 2.
    EXPECT_EQ(outer.references, 2u);

    link.Reset();
    EXPECT_EQ(outer.references, 1u);
    // The tool is still alive through inner, so the module must stay loaded until inner is
    // released.
    EXPECT_EQ(addIn.CanUnloadNow(), S_FALSE);
    outer.inner.Reset();
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);
}

TEST_F(LinkTest, ModuleStaysLoadedWhileAnObjectOrAServerLockLives) {
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);
    ComPtr<IHostToolLink> tool = NewTool();
    // A live tool object keeps the DLL from unloading.
    EXPECT_EQ(addIn.CanUnloadNow(), S_FALSE);
    tool.Reset();
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_HRESULT_SUCCEEDED(addIn.GetClassObject(CLSID_VantikTool, IID_IClassFactory, factory.PutVoid()));
    // LockServer(TRUE) counts even with no object alive, until LockServer(FALSE) undoes it.
    factory->LockServer(TRUE);
    EXPECT_EQ(addIn.CanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);
}

TEST_F(LinkTest, ReleasingAToolThatNeverLinkedTouchesNothingOfTheHost) {
    // An AddRef followed by a Release reads the current count without changing it. Comparing the
    // count before and after shows the tool took no lasting reference.
    document->AddRef();
    const ULONG documentReferences = document->Release();
    NewTool().Reset();
    document->AddRef();
    EXPECT_EQ(document->Release(), documentReferences);
    // No call to the host layout was made.
    EXPECT_TRUE(document->layout.calls.empty());
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);
}

TEST_F(LinkTest, LinkStartRegistersConnectsAndTicksUntilLinkEnd) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    // Link start registers this process in the lock file of the design directory, which is the
    // exchange directory when no variable is set.
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), OwnEntry());
    EXPECT_EQ(document->ConnectionCount(), 1u);

    // The poll timer is a chain of one-second ticks: each reads one incoming file.
    for (const char* instance : {"I1", "I2", "I3"}) {
        SCOPED_TRACE(instance);
        // Each write happens only after the previous file was consumed, so the three files are
        // read by successive ticks.
        WriteFileText(Exchange("sx_to_ly_pipe"), std::string("instance S ") + instance + "\n");
        EXPECT_TRUE(PumpUntilCalled(std::string("SelectInstance ") + instance));
        // The file is gone once its selection has reached the host.
        EXPECT_FALSE(FileExists(Exchange("sx_to_ly_pipe")));
    }

    EXPECT_EQ(tool->EndLink(), S_OK);
    EXPECT_EQ(document->ConnectionCount(), 0u);
    // Link end removes this process's line and leaves an empty lock file, not a missing one.
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), "");

    // No tick follows link end.
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I4\n");
    // 2500 milliseconds allows more than two one-second ticks, so a timer that was still running
    // would have been caught.
    EXPECT_FALSE(PumpUntilCalled("SelectInstance I4", 2500));
}

// A failing host call ends only the handler or the message it served, and tells
// nobody; with VANTIK_TRACE naming a file, each such failure is traced there.
TEST_F(LinkTest, FailuresEndedQuietlyAreTracedWhereVantikTraceSays) {
    const std::string tracePath = scratch.Path("trace.txt");
    // Set before the tool is created; the trace goes into the scratch directory.
    ScopedEnvironment trace("VANTIK_TRACE", tracePath.c_str());
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    // Both host calls now fail with a negative status, so the selection handler fails and so does
    // each incoming message.
    document->layout.faults = {{"SelectedComponents", refhost::HostFault::NegativeStatus},
                               {"SelectInstance", refhost::HostFault::NegativeStatus}};
    // The event still returns S_OK, because a handler's failure is not reported to the host.
    EXPECT_EQ(document->Fire(EventComponentSelectionChanged), S_OK);
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I1\ninstance S I2\n");
    // The second message is still handled after the first one failed, so a failure ends only its
    // own message.
    EXPECT_TRUE(PumpUntilCalled("SelectInstance I2"));
    // The failed selection wrote no outgoing file.
    EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe")));
    EXPECT_EQ(tool->EndLink(), S_OK);

    const std::string process = " process " + std::to_string(::GetCurrentProcessId()) + ": ";
    const std::vector<std::string> lines = Lines(ReadFileBytes(tracePath));
    const std::vector<std::string> expected = {
        process + "SendSelectedComponents: IHostDocument failed with 0x80004005",
        process + "ReadIncoming (a message): IHostDocument failed with 0x80004005",
        process + "ReadIncoming (a message): IHostDocument failed with 0x80004005",
    };
    // Three lines are expected: one for the handler and one for each failed message.
    ASSERT_EQ(lines.size(), expected.size()) << ReadFileBytes(tracePath);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Each line begins with the local time, "2024-05-01 12:00:00.000".
        EXPECT_EQ(lines[index].substr(23), expected[index]);
    }
}

TEST_F(LinkTest, StaleExchangeFilesAreDeletedAtLinkStartAndLogsOnlyWhenLogging) {
    for (const bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging on" : "logging off");
        ScopedEnvironment variable("TLK_ENABLE_VANTIK_LOG", logging ? "1" : nullptr);
        // Stale files of an earlier session, both logs included.
        for (const char* name : {"sx_to_ly_pipe", "ly_to_sx_pipe", "LogSX.txt", "LogLY.txt"}) {
            WriteFileText(Exchange(name), "old\n");
        }
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        EXPECT_FALSE(FileExists(Exchange("sx_to_ly_pipe")));
        EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe")));
        // The logs are deleted at link start only when logging is on; with logging off they are
        // left alone.
        EXPECT_EQ(FileExists(Exchange("LogSX.txt")), !logging);
        EXPECT_EQ(FileExists(Exchange("LogLY.txt")), !logging);
        tool->EndLink();
        // Link end leaves an outgoing file behind. Removing it means the next round starts from
        // the stale files alone.
        std::remove(Exchange("ly_to_sx_pipe").c_str());
    }
}

// Message 101 is the launcher's own and does not refuse the link: nothing is
// written into the design directory, and the poll timer runs.
TEST_F(LinkTest, LaunchWithAnUnusableToolHomeShowsMessage101AndTheLinkStarts) {
    const std::string missing = scratch.Path("no such home");
    // Two cases: the variable unset, and the variable set to a directory that does not exist.
    for (const char* home : {static_cast<const char*>(nullptr), missing.c_str()}) {
        SCOPED_TRACE(home ? home : "TLK_HOME not set");
        ScopedEnvironment toolHome("TLK_HOME", home);
        MessageBoxWatcher watcher;
        ComPtr<IHostToolLink> tool = NewTool();
        // VARIANT_TRUE asks for a launch; the launch fails, yet link start still returns S_OK.
        EXPECT_EQ(StartLink(tool.Get(), designDirectory, VARIANT_TRUE), S_OK);
        ExpectOneBox(watcher, "TLK_HOME environment variable is not defined or does not point to a valid path.",
                     BoxIcon::Error);
        // Neither a launch script nor a command file is written into the design directory.
        EXPECT_FALSE(FileExists(Exchange("launchSX.sh")));
        EXPECT_FALSE(FileExists(Exchange("lycmds")));
        WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I4\n");
        // The poll timer runs despite the failed launch.
        EXPECT_TRUE(PumpUntilCalled("SelectInstance I4"));
        EXPECT_EQ(tool->EndLink(), S_OK);
        std::remove(Exchange("ly_to_sx_pipe").c_str());
        // Clears the recorded calls so that the next round cannot find this round's SelectInstance
        // I4.
        document->layout.ClearCalls();
    }
}

TEST_F(LinkTest, OnlyVariantTrueAsksForALaunch) {
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    // 1 is true in C but is not VARIANT_TRUE, which is -1. So no launch is tried and no message
    // box appears.
    EXPECT_EQ(StartLink(tool.Get(), designDirectory, 1), S_OK);
    refhost::PumpMessages(300);
    EXPECT_TRUE(watcher.Boxes().empty());
    tool->EndLink();
}

TEST_F(LinkTest, SecondLinkStartLeavesOneEventConnection) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    // A second start on the same tool replaces the sink connection instead of adding one.
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    EXPECT_EQ(document->ConnectionCount(), 1u);
    // Registered once: the own entry is found the second time.
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), OwnEntry());
    tool->EndLink();
    EXPECT_EQ(document->ConnectionCount(), 0u);
}

// This process's entry goes along with a link start into another exchange
// directory: left behind, it would refuse every other layout process there for
// as long as this one lives. The same directory by another name is no other.
TEST_F(LinkTest, LinkStartElsewhereTakesTheLockEntryAlongAndLinkEndRemovesIt) {
    // Lines of other processes that every step must leave exactly as they are.
    const std::string others = "SX 4120 pcb_design_vpt\r\nRoutana 2147483000\r\n";
    const std::string second = scratch.MakeDirectory("second board");
    std::string upperCase = second;
    for (char& c : upperCase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // If no directory link can be made, the third case falls back to the plain path and the test
    // fails at the end.
    const bool linked = scratch.MakeDirectoryLink("linked board", "second board");
    struct Case {
        const char* name;
        std::string directory;
    };
    const Case cases[] = {
        {"another directory", second},
        {"the same one in other letter case", upperCase},
        {"the same one through a directory link", linked ? scratch.Path("linked board") : second},
    };
    WriteFileText(Exchange("sx_ly.lock"), others);
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    // The own line is appended after the existing lines.
    ASSERT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), others + OwnEntry());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(StartLink(tool.Get(), c.directory), S_OK);
        // After each start the own line is gone from the first lock file and is the only content
        // of the second. The case and link variants reach that same file and never make it hold
        // two copies.
        EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), others);
        EXPECT_EQ(ReadFileBytes(second + "\\sx_ly.lock"), OwnEntry());
    }
    EXPECT_EQ(tool->EndLink(), S_OK);
    // Link end removes the entry from the place it moved to.
    EXPECT_EQ(ReadFileBytes(second + "\\sx_ly.lock"), "");
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), others);
    refhost::PumpMessages(300);
    // Moving the entry shows no message box.
    EXPECT_TRUE(watcher.Boxes().empty());
    // Checked last so that the other cases still run when no link could be made.
    EXPECT_TRUE(linked) << "no directory link could be made here";
}

// An empty value is an explicit path: the exchange files lie in the current
// directory and the lock file in the root of the current drive. Drive C: is
// in the build's own Wine prefix, so its root is the test's to use.
TEST_F(LinkTest, EmptyExchangeVariableRegistersAndRemovesInTheDriveRoot) {
    const std::string current = "C:\\vantik-empty-exchange";
    const std::string lock = "C:\\sx_ly.lock";
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    ::CreateDirectoryA(current.c_str(), nullptr);
    ASSERT_TRUE(::SetCurrentDirectoryA(current.c_str()));
    // Removes any lock file of an earlier run, so the content checks see only this run's file.
    std::remove(lock.c_str());
    {
        // The variable is set to an empty value, not unset.
        ScopedEnvironment variable("TLK_SX_XPROBE_DIR", "");
        ComPtr<IHostToolLink> tool = NewTool();
        EXPECT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        // The lock file is written in the drive root, not in the current directory.
        EXPECT_EQ(ReadFileBytes(lock), OwnEntry());
        WriteFileText(current + "\\sx_to_ly_pipe", "instance S I1\n");
        EXPECT_TRUE(PumpUntilCalled("SelectInstance I1"));
        EXPECT_EQ(tool->EndLink(), S_OK);
        EXPECT_EQ(ReadFileBytes(lock), "");
        // Link end writes the terminate command into the outgoing file of the current directory.
        EXPECT_EQ(ReadFileBytes(current + "\\ly_to_sx_pipe"), "$ly_sx_terminate_crossprobe()\r\n");
    }
    ::SetCurrentDirectoryA(previous);
    // Cleans up the drive root and the current directory; sx_ly.bck is removed too, in case one
    // was made next to the lock file.
    for (const std::string& file : {lock, std::string("C:\\sx_ly.bck"), current + "\\ly_to_sx_pipe"}) {
        std::remove(file.c_str());
    }
    ::RemoveDirectoryA(current.c_str());
}

// Sends made without a link are dropped, and each link starts with nothing
// held back: nothing of before may turn up in the first batch of the next
// link, where a terminate command would end it at once.
TEST_F(LinkTest, NothingOfBeforeReachesTheNextLink) {
    struct Prelude {
        const char* name;
        std::function<void(IHostToolLink*)> run;
    };
    // Each prelude leaves the tool in a different state before the common link start, and none may
    // leave anything held back.
    const Prelude preludes[] = {
        {"link end before any link start", [](IHostToolLink* tool) { tool->EndLink(); }},
        {"link end twice",
         [this](IHostToolLink* tool) {
             ASSERT_EQ(StartLink(tool, designDirectory), S_OK);
             tool->EndLink();
             std::remove(Exchange("ly_to_sx_pipe").c_str());
             tool->EndLink();
         }},
        {"link refused with 103, a selection, then link end",
         [this](IHostToolLink* tool) {
             MessageBoxWatcher watcher;
             // A missing directory refuses the link with E_FAIL, and the selection that follows
             // must be dropped.
             ASSERT_EQ(StartLink(tool, scratch.Path("missing")), E_FAIL);
             document->layout.selectedComponents = {"U2"};
             document->Fire(EventComponentSelectionChanged);
             tool->EndLink();
         }},
        {"link refused with 107, a selection and the switch event, then link end",
         [this](IHostToolLink* tool) {
             // A live child process listed in the lock file makes the link start refused.
             ChildProcess other("sleep 60");
             ASSERT_TRUE(other.Started());
             WriteFileText(Exchange("sx_ly.lock"), "Routana " + std::to_string(other.Id()) + "\r\n");
             MessageBoxWatcher watcher;
             ASSERT_EQ(StartLink(tool, designDirectory), E_FAIL);
             document->layout.selectedComponents = {"U2"};
             document->Fire(EventComponentSelectionChanged);
             document->Fire(EventSwitchToSchematicRequested);
             tool->EndLink();
             // The refused link wrote nothing, not even at link end.
             EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe")));
             // Empties the lock file so that the common link start is not refused.
             WriteFileText(Exchange("sx_ly.lock"), "");
         }},
        // The terminate command is held back while the last batch is not taken.
        {"link end while the outgoing file is still there",
         [this](IHostToolLink* tool) {
             ASSERT_EQ(StartLink(tool, designDirectory), S_OK);
             document->layout.selectedComponents = {"U2"};
             document->Fire(EventComponentSelectionChanged);
             tool->EndLink();
             // Removes the batch that link end left behind, so the next link starts with no
             // outgoing file.
             std::remove(Exchange("ly_to_sx_pipe").c_str());
         }},
        {"a second link start while a selection is held back",
         [this](IHostToolLink* tool) {
             ASSERT_EQ(StartLink(tool, designDirectory), S_OK);
             document->layout.selectedComponents = {"U2"};
             document->Fire(EventComponentSelectionChanged);
             // The second selection is held back, because the first batch is still in the outgoing
             // file.
             document->Fire(EventComponentSelectionChanged);
         }},
    };
    for (const Prelude& prelude : preludes) {
        SCOPED_TRACE(prelude.name);
        ComPtr<IHostToolLink> tool = NewTool();
        prelude.run(tool.Get());
        // The common check: link start must succeed from the state each prelude leaves.
        ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        document->layout.selectedComponents = {"U1"};
        ASSERT_HRESULT_SUCCEEDED(document->Fire(EventComponentSelectionChanged));
        // The first batch must hold exactly the unselect-all command and the select for U1's
        // selection, with nothing from the prelude.
        EXPECT_EQ(ReadFileBytes(Exchange("ly_to_sx_pipe")),
                  "$crossprobe_unselect_all()\r\n$ly_sx_action([[@select, @instance, [\"I1\"]]]);\r\n");
        // This first removal takes the batch just checked; the second takes what link end writes,
        // so the next prelude starts with no outgoing file.
        std::remove(Exchange("ly_to_sx_pipe").c_str());
        tool->EndLink();
        std::remove(Exchange("ly_to_sx_pipe").c_str());
    }
}

// The incoming file is read a piece at a time: a file far larger than the
// host's address space costs one piece of memory, and polling goes on.
TEST_F(LinkTest, HugeIncomingFileIsSurvivedAndTheNextTickWorks) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    // 3LL << 30 bytes is 3 GiB.
    ASSERT_TRUE(SetFileSize(Exchange("sx_to_ly_pipe"), 3LL << 30));
    // Ten seconds instead of the default four, to allow time for consuming a file of that size.
    EXPECT_TRUE(refhost::PumpUntil([&] { return !FileExists(Exchange("sx_to_ly_pipe")); }, 10000));
    // A normal message afterwards shows that the timer still ticks.
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I1\n");
    EXPECT_TRUE(PumpUntilCalled("SelectInstance I1"));
    EXPECT_EQ(tool->EndLink(), S_OK);
}

// A byte that ends a text-mode stream must not hide the live layout process
// listed after it: two layout processes would then drive one schematic tool.
TEST_F(LinkTest, LiveLayoutProcessAfterA0x1AInTheLockFileRefusesTheLink) {
    ChildProcess other("sleep 60");
    ASSERT_TRUE(other.Started());
    // An entry, then a line holding only 0x1A, then the live child's entry.
    const std::string lock = "Routana 2147483000\r\n\x1a\r\nRoutana " + std::to_string(other.Id()) + "\r\n";
    ASSERT_TRUE(WriteBytes(Exchange("sx_ly.lock"), lock));
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    EXPECT_EQ(StartLink(tool.Get(), designDirectory), E_FAIL);
    ExpectOneBox(watcher, "Design Ostrine is already cross probing with another instance of this application.",
                 BoxIcon::Warning);
    tool->EndLink();
    // A refused link leaves the lock file byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), lock);
}

// Another layout process is linked through the directory when this one's
// link start is refused: its schematic tool's files and logs stay as they
// are, and nothing this process's host does until link end, link end
// included, writes a command for that schematic tool.
TEST_F(LinkTest, RefusedLinkStartNeverTouchesTheLiveLink) {
    // With logging on, link start would delete the logs; here they must survive because the link
    // is refused.
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    ChildProcess other("sleep 60");
    ASSERT_TRUE(other.Started());
    const std::string otherId = std::to_string(other.Id());
    struct Case {
        const char* name;
        std::string lock;
    };
    // Refused as another instance of this tool, and refused because another application holds the
    // schematic tool; the case names are the message numbers.
    const Case cases[] = {
        {"107", "Routana " + otherId + "\r\n"},
        {"108", "SX 4120 pcb_design_vpt\r\nViewer " + otherId + "\r\n"},
    };
    const char* const liveFiles[] = {"sx_to_ly_pipe", "LogSX.txt", "LogLY.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(Exchange("sx_ly.lock"), c.lock);
        for (const char* name : liveFiles) WriteFileText(Exchange(name), std::string("live ") + name + "\n");
        MessageBoxWatcher watcher;
        ComPtr<IHostToolLink> tool = NewTool();
        EXPECT_EQ(StartLink(tool.Get(), designDirectory), E_FAIL);
        document->layout.selectedComponents = {"U1"};
        document->layout.selectedNets = {"GND"};
        // Every event that could send something, the switch request included.
        for (const HostEventId event : {EventComponentSelectionChanged, EventNetSelectionChanged,
                                        EventSwitchToSchematicRequested}) {
            document->Fire(event);
        }
        EXPECT_EQ(tool->EndLink(), S_OK);
        // Only the refusal box is shown.
        EXPECT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe")));
        for (const char* name : liveFiles) {
            EXPECT_EQ(ReadFileBytes(Exchange(name)), std::string("live ") + name + "\n") << name;
        }
        EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), c.lock);
    }
}

TEST_F(LinkTest, NullDocumentIsRefusedAndChangesNothing) {
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    // A null document is refused before anything else happens: no box appears and no lock file is
    // written.
    EXPECT_EQ(tool->StartLink(nullptr, Bstr::FromAnsi(designDirectory).Get(), VARIANT_FALSE), E_FAIL);
    refhost::PumpMessages(300);
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_FALSE(FileExists(Exchange("sx_ly.lock")));
}

TEST_F(LinkTest, MissingDesignDirectoryIsRefusedWithMessage103) {
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    EXPECT_EQ(StartLink(tool.Get(), scratch.Path("missing")), E_FAIL);
    ExpectOneBox(watcher, "Schematic directory not set or not found.", BoxIcon::Error);
    // The sink stays connected until link end, which never fails.
    EXPECT_EQ(document->ConnectionCount(), 1u);
    EXPECT_EQ(tool->EndLink(), S_OK);
    EXPECT_EQ(document->ConnectionCount(), 0u);
    // Link end after a refusal shows no second box.
    EXPECT_EQ(watcher.Boxes().size(), 1u);
}

TEST_F(LinkTest, PreferLocalExchangeChoosesTheLocalDirectoryAndAFailureCountsAsFalse) {
    const std::string temporary = scratch.MakeDirectory("tmp");
    // TMPDIR puts the local exchange root inside the scratch directory.
    ScopedEnvironment tmpdir("TMPDIR", temporary.c_str());
    // The local exchange lies under TMPDIR, then sx_xprobe, then the last name of the design
    // directory.
    const std::string localLock = scratch.Path("tmp\\sx_xprobe\\board\\sx_ly.lock");

    struct Case {
        const char* name;
        bool preferLocal;
        refhost::HostFault fault;
        bool local;
    };
    const Case cases[] = {
        {"answer true", true, refhost::HostFault::None, true},
        {"answer false", false, refhost::HostFault::None, false},
        {"call fails", true, refhost::HostFault::NegativeStatus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->layout.preferLocalExchange = c.preferLocal;
        // A failing PreferLocalExchange call counts as false, so the design directory is used.
        document->layout.faults["PreferLocalExchange"] = c.fault;
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        // Exactly one of the two lock files exists.
        EXPECT_EQ(FileExists(localLock), c.local);
        EXPECT_EQ(FileExists(Exchange("sx_ly.lock")), !c.local);
        tool->EndLink();
        std::remove(localLock.c_str());
        std::remove(Exchange("sx_ly.lock").c_str());
    }
}

TEST_F(LinkTest, LiveLayoutProcessInTheLockFileRefusesWithTheNamedTool) {
    ChildProcess other("sleep 60");
    ASSERT_TRUE(other.Started());
    // The entry's name is written in lower case and still counts as a live layout process.
    const std::string lock = "routana " + std::to_string(other.Id()) + "\r\n";
    WriteFileText(Exchange("sx_ly.lock"), lock);

    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    // The name passed through IHostToolLink2 appears in the refusal message.
    EXPECT_EQ(StartLinkWithName(tool.Get(), designDirectory, "Board Ostrine DMS"), E_FAIL);
    ExpectOneBox(watcher, "Board Ostrine DMS is already cross probing with another instance of this application.",
                 BoxIcon::Warning);
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), lock);

    // No poll timer: an incoming file stays unread.
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I1\n");
    EXPECT_FALSE(PumpUntilCalled("SelectInstance I1", 2500));
    tool->EndLink();
}

TEST_F(LinkTest, SchematicToolTakenByAnotherApplicationRefusesWithMessage108) {
    ChildProcess other("sleep 60");
    ASSERT_TRUE(other.Started());
    // A schematic tool line followed by the live process of another application.
    WriteFileText(Exchange("sx_ly.lock"), "SX 4120 pcb_design_vpt\r\nViewer " + std::to_string(other.Id()) + "\r\n");
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    EXPECT_EQ(StartLink(tool.Get(), designDirectory), E_FAIL);
    ExpectOneBox(watcher, "Design Ostrine is already cross probing with another application.", BoxIcon::Warning);
    tool->EndLink();
}

TEST_F(LinkTest, SecondHostProcessWithALiveLinkRefusesTheLink) {
    const std::string program = refhost::WindowsPath(VANTIK_REFHOST_PROGRAM);
    PROCESS_INFORMATION process = {};
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Another host process holds a link on the same design directory.
    std::string command = "\"" + program + "\" hold-link \"" + designDirectory + "\" 30";
    ASSERT_TRUE(::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process));
    const OwnedProcess other = Adopt(process);
    const std::string otherEntry = "Routana " + std::to_string(process.dwProcessId) + "\r\n";
    // Waits up to 20 seconds for the other process to register; the refusal is checked only after
    // that.
    const bool registered =
        refhost::PumpUntil([&] { return ReadFileBytes(Exchange("sx_ly.lock")) == otherEntry; }, 20000);

    if (registered) {
        MessageBoxWatcher watcher;
        ComPtr<IHostToolLink> tool = NewTool();
        EXPECT_EQ(StartLink(tool.Get(), designDirectory), E_FAIL);
        ExpectOneBox(watcher, "Design Ostrine is already cross probing with another instance of this application.",
                     BoxIcon::Warning);
        EXPECT_EQ(tool->EndLink(), S_OK);
        EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), otherEntry);
        EXPECT_EQ(watcher.Boxes().size(), 1u);
    }
    ::TerminateProcess(other.process.Get(), 0);
    ::WaitForSingleObject(other.process.Get(), 5000);
    // Failing only after the cleanup keeps the child from outliving the test.
    ASSERT_TRUE(registered) << ReadFileBytes(Exchange("sx_ly.lock"));
}

TEST_F(LinkTest, LinkEndRemovesOnlyThisProcessEntry) {
    const std::string others = "SX 4120 pcb_design_vpt\r\nRoutana 2147483000\r\n";
    WriteFileText(Exchange("sx_ly.lock"), others);
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), others + OwnEntry());
    EXPECT_EQ(tool->EndLink(), S_OK);
    // Only the own line is removed, and the other lines stay in their order.
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), others);
}

TEST_F(LinkTest, ReleasedToolIsNeverReachedByALaterTick) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    // The host drops its connection without link end, then the tool itself.
    document->DropConnections();
    tool.Reset();
    // No object remains, so a tick that reached the released tool would have no object behind it.
    EXPECT_EQ(addIn.CanUnloadNow(), S_OK);
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I1\n");
    refhost::PumpMessages(2500);
    // After 2500 milliseconds of pumping the file is still there, so no tick ran.
    EXPECT_TRUE(FileExists(Exchange("sx_to_ly_pipe")));
    EXPECT_FALSE(document->layout.Called("SelectInstance I1"));
}

}  // namespace
}  // namespace vantik::test
