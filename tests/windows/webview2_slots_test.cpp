// Proves our own WebView2 declarations against the published slot table.
// Interfaces the host calls: each used method is called through our
// declaration on an object whose vtable entries record their own index, and
// the recorded index must be the slot the table gives. Interfaces the host
// implements: each method is called through the raw vtable slot the table
// gives, and the right method must answer. IIDs are compared as text.
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>

#include <gtest/gtest.h>

#include "window/win32/webview2/environment_options.h"
#include "window/win32/webview2/webview2_handlers.h"

namespace qovin::webview2 {
namespace {

// Vtable order is checked from both sides. For interfaces the host calls, recorder() hands out a
// fake object, a call compiled from our declaration jumps into one recordSlot entry, and that
// entry leaves its index in recordedSlot for the test to compare. For interfaces the host
// implements, callSlot goes the other way: it takes a real handler or options object, picks an
// entry by number and checks what answers. recordedSlot is the only state the recording side
// shares, so it has to be reset before a call and read straight after it.
int recordedSlot = -1;

// N is fixed at compile time, so each table entry is a function of its own that knows its index
// without being told. The body looks at no argument, which is why the cases can pass nullptr even
// where a real method would write a result.
template <int N>
HRESULT STDMETHODCALLTYPE recordSlot(void*) {
  recordedSlot = N;
  return S_OK;
}

// The pack expands to recordSlot<0>, recordSlot<1> and so on, so entry i records i. The array
// length is the length of the pack and cannot drift from the number of functions.
template <std::size_t... I>
std::array<void*, sizeof...(I)> makeRecorderTable(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&recordSlot<static_cast<int>(I)>)...};
}

// An "object" whose first word points at the recording vtable, which is all a
// COM call through a vtable looks at.
struct RecordingObject {
  void** vtable;
};

// The object is static and stays valid after the return; the caller owns nothing. AddRef and
// Release on it only record their slots, so calling Release destroys nothing.
template <typename Interface>
Interface* recorder() {
  // 128 entries cover the highest slot tested, 105. A method at slot 128 or above would be read
  // past the end of the table, so raise both numbers together before adding such a case.
  static std::array<void*, 128> table = makeRecorderTable(std::make_index_sequence<128>{});
  static RecordingObject object{table.data()};
  // No Interface object exists here. The cast works because a virtual call only loads the first
  // word as the vtable and jumps through it; reading any data member through this pointer would
  // not be valid.
  return reinterpret_cast<Interface*>(&object);
}

// The call is wrapped in std::function so that methods with different signatures and return types
// fit in one array and run in one loop.
struct SlotCase {
  const char* method;
  int slot;
  std::function<void()> call;
};

// The call is both stringized and compiled: QOVIN_SLOT(ICoreWebView2, 5, Navigate(nullptr)) is
// labelled "ICoreWebView2::Navigate(nullptr)". Commas inside the method's own parentheses, as in
// RECT{1, 2, 3, 4}, do not split the macro's arguments. The cast to void drops the result,
// whatever its type.
#define QOVIN_SLOT(Interface, slot, call) \
  SlotCase { #Interface "::" #call, slot, [] { (void)recorder<Interface>()->call; } }

// Slots 0 to 2 belong to IUnknown, so an interface's own methods start at 3. An entry missing or
// added in a declaration shifts every method after it, which the next tested slot reveals even
// when the changed entry is not called here. Some methods are also called through a derived
// interface, such as Close at 24 on both ICoreWebView2Controller and ICoreWebView2Controller2, to
// show that derivation keeps the inherited slots in place.
TEST(WebView2Slots, EveryCalledMethodSitsAtItsPublishedSlot) {
  const SlotCase cases[] = {
      QOVIN_SLOT(ICoreWebView2, 0, QueryInterface(IID_IUnknown, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 1, AddRef()),
      QOVIN_SLOT(ICoreWebView2, 2, Release()),
      QOVIN_SLOT(ICoreWebView2Environment, 3, CreateCoreWebView2Controller(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2Environment, 4, CreateWebResourceResponse(nullptr, 404, nullptr, nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2Environment5, 4, CreateWebResourceResponse(nullptr, 404, nullptr, nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2Environment5, 12, add_BrowserProcessExited(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2Environment5, 13, remove_BrowserProcessExited(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2Controller, 3, get_IsVisible(nullptr)),
      QOVIN_SLOT(ICoreWebView2Controller, 4, put_IsVisible(TRUE)),
      QOVIN_SLOT(ICoreWebView2Controller, 5, get_Bounds(nullptr)),
      QOVIN_SLOT(ICoreWebView2Controller, 6, put_Bounds(RECT{1, 2, 3, 4})),
      QOVIN_SLOT(ICoreWebView2Controller, 12, MoveFocus(kMoveFocusProgrammatic)),
      QOVIN_SLOT(ICoreWebView2Controller, 15, add_GotFocus(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2Controller, 16, remove_GotFocus(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2Controller, 17, add_LostFocus(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2Controller, 18, remove_LostFocus(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2Controller, 23, NotifyParentWindowPositionChanged()),
      QOVIN_SLOT(ICoreWebView2Controller, 24, Close()),
      QOVIN_SLOT(ICoreWebView2Controller, 25, get_CoreWebView2(nullptr)),
      QOVIN_SLOT(ICoreWebView2Controller2, 24, Close()),
      QOVIN_SLOT(ICoreWebView2Controller2, 27, put_DefaultBackgroundColor(Color{0, 0, 0, 0})),
      QOVIN_SLOT(ICoreWebView2, 3, get_Settings(nullptr)),
      QOVIN_SLOT(ICoreWebView2, 4, get_Source(nullptr)),
      QOVIN_SLOT(ICoreWebView2, 5, Navigate(nullptr)),
      QOVIN_SLOT(ICoreWebView2, 6, NavigateToString(nullptr)),
      QOVIN_SLOT(ICoreWebView2, 7, add_NavigationStarting(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 8, remove_NavigationStarting(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2, 15, add_NavigationCompleted(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 16, remove_NavigationCompleted(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2, 25, add_ProcessFailed(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 26, remove_ProcessFailed(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2, 27, AddScriptToExecuteOnDocumentCreated(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 29, ExecuteScript(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 34, add_WebMessageReceived(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 35, remove_WebMessageReceived(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2, 55, add_WebResourceRequested(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 56, remove_WebResourceRequested(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2, 57, AddWebResourceRequestedFilter(nullptr, kWebResourceContextAll)),
      QOVIN_SLOT(ICoreWebView2, 59, add_WindowCloseRequested(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2, 60, remove_WindowCloseRequested(EventRegistrationToken{1})),
      QOVIN_SLOT(ICoreWebView2_13, 59, add_WindowCloseRequested(nullptr, nullptr)),
      QOVIN_SLOT(ICoreWebView2_13, 105, get_Profile(nullptr)),
      QOVIN_SLOT(ICoreWebView2Profile, 9, put_PreferredColorScheme(kColorSchemeDark)),
      QOVIN_SLOT(ICoreWebView2Settings, 10, put_IsStatusBarEnabled(FALSE)),
      QOVIN_SLOT(ICoreWebView2Settings, 12, put_AreDevToolsEnabled(FALSE)),
      QOVIN_SLOT(ICoreWebView2Settings, 14, put_AreDefaultContextMenusEnabled(TRUE)),
      QOVIN_SLOT(ICoreWebView2Settings, 18, put_IsZoomControlEnabled(FALSE)),
      QOVIN_SLOT(ICoreWebView2Settings5, 18, put_IsZoomControlEnabled(FALSE)),
      QOVIN_SLOT(ICoreWebView2Settings5, 30, put_IsPinchZoomEnabled(FALSE)),
      QOVIN_SLOT(ICoreWebView2WebMessageReceivedEventArgs, 3, get_Source(nullptr)),
      QOVIN_SLOT(ICoreWebView2WebMessageReceivedEventArgs, 5, TryGetWebMessageAsString(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationStartingEventArgs, 3, get_Uri(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationStartingEventArgs, 4, get_IsUserInitiated(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationStartingEventArgs, 8, put_Cancel(TRUE)),
      QOVIN_SLOT(ICoreWebView2NavigationStartingEventArgs, 9, get_NavigationId(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationCompletedEventArgs, 3, get_IsSuccess(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationCompletedEventArgs, 4, get_WebErrorStatus(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationCompletedEventArgs, 5, get_NavigationId(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationCompletedEventArgs2, 5, get_NavigationId(nullptr)),
      QOVIN_SLOT(ICoreWebView2NavigationCompletedEventArgs2, 6, get_HttpStatusCode(nullptr)),
      QOVIN_SLOT(ICoreWebView2ProcessFailedEventArgs, 3, get_ProcessFailedKind(nullptr)),
      QOVIN_SLOT(ICoreWebView2WebResourceRequestedEventArgs, 3, get_Request(nullptr)),
      QOVIN_SLOT(ICoreWebView2WebResourceRequestedEventArgs, 5, put_Response(nullptr)),
      QOVIN_SLOT(ICoreWebView2WebResourceRequest, 3, get_Uri(nullptr)),
  };
  for (const SlotCase& c : cases) {
    // -1 is no valid slot, so a call that reaches no recording entry fails instead of passing on
    // the index left by the case before it.
    recordedSlot = -1;
    c.call();
    // EXPECT rather than ASSERT, so one wrong slot does not hide the others; the method text tells
    // which row failed.
    EXPECT_EQ(recordedSlot, c.slot) << c.method;
  }
}

// The first two bytes of Data4 form the fourth group and the other six the fifth: {0xff85c98a,
// 0x1ba7, 0x4a6b, {0x90, 0xc8, 0x2b, ...}} becomes ff85c98a-1ba7-4a6b-90c8-2b followed by the
// rest. The text is 36 characters plus the terminator, which fits in 40.
std::string iidText(const IID& iid) {
  char text[40];
  // The widths pad with zeros; without them an identifier such as 05ea24bd-... would lose its
  // leading zero and no longer match. Hex digits come out in lower case, so the expected texts
  // must be lower case too.
  std::snprintf(text, sizeof(text), "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
  return text;
}

// A wrong digit in an identifier still compiles and would only show at run time, as a
// QueryInterface that does not find the interface.
TEST(WebView2Slots, InterfaceIdentifiersMatchThePublishedOnes) {
  const std::pair<IID, const char*> cases[] = {
      {ICoreWebView2Environment::iid, "b96d755e-0319-4e92-a296-23436f46a1fc"},
      {ICoreWebView2EnvironmentOptions::iid, "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5"},
      {ICoreWebView2Environment5::iid, "319e423d-e0d7-4b8d-9254-ae9475de9b17"},
      {ICoreWebView2BrowserProcessExitedEventHandler::iid, "fa504257-a216-4911-a860-fe8825712861"},
      {ICoreWebView2Controller::iid, "4d00c0d1-9434-4eb6-8078-8697a560334f"},
      {ICoreWebView2Controller2::iid, "c979903e-d4ca-4228-92eb-47ee3fa96eab"},
      {ICoreWebView2::iid, "76eceacb-0462-4d94-ac83-423a6793775e"},
      {ICoreWebView2_13::iid, "f75f09a8-667e-4983-88d6-c8773f315e84"},
      {ICoreWebView2Profile::iid, "79110ad3-cd5d-4373-8bc3-c60658f17a5f"},
      {ICoreWebView2Settings::iid, "e562e4f0-d7fa-43ac-8d71-c05150499f00"},
      {ICoreWebView2Settings5::iid, "183e7052-1d03-43a0-ab99-98e043b66b39"},
      {ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid, "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d"},
      {ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid, "6c4819f3-c9b7-4260-8127-c9f5bde7f68c"},
      {ICoreWebView2WebMessageReceivedEventHandler::iid, "57213f19-00e6-49fa-8e07-898ea01ecbd2"},
      {ICoreWebView2NavigationStartingEventHandler::iid, "9adbe429-f36d-432b-9ddc-f8881fbd76e3"},
      {ICoreWebView2NavigationCompletedEventHandler::iid, "d33a35bf-1c49-4f98-93ab-006e0533fe1c"},
      {ICoreWebView2ProcessFailedEventHandler::iid, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1"},
      {ICoreWebView2NavigationCompletedEventArgs::iid, "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1"},
      {ICoreWebView2NavigationCompletedEventArgs2::iid, "fdf8b738-ee1e-4db2-a329-8d7d7b74d792"},
      {ICoreWebView2ProcessFailedEventArgs::iid, "8155a9a4-1474-4a86-8cae-151b0fa6b8ca"},
      {ICoreWebView2WindowCloseRequestedEventHandler::iid, "5c19e9e0-092f-486b-affa-ca8231913039"},
      {ICoreWebView2FocusChangedEventHandler::iid, "05ea24bd-6452-4926-9014-4b82b498135d"},
      {ICoreWebView2WebResourceRequestedEventHandler::iid, "ab00b74c-15f1-4646-80e8-e76341d25d71"},
      {ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid, "b99369f3-9b11-47b5-bc6f-8e7895fcea17"},
      {ICoreWebView2ExecuteScriptCompletedHandler::iid, "49511172-cc67-4bca-9923-137112f4c4cc"},
      {ICoreWebView2WebMessageReceivedEventArgs::iid, "0f99a40c-e962-4207-9e92-e3d542eff849"},
      {ICoreWebView2NavigationStartingEventArgs::iid, "5b495469-e119-438a-9b18-7604f25f2e49"},
      {ICoreWebView2WebResourceRequestedEventArgs::iid, "453e667f-12c7-49d4-be6d-ddbe7956f57a"},
      {ICoreWebView2WebResourceRequest::iid, "97055cd4-512c-4264-8b5f-e3f446cea6a5"},
      {ICoreWebView2WebResourceResponse::iid, "aafcc94f-fa27-48fd-97df-830ef75aaec9"},
  };
  for (const auto& [iid, text] : cases) EXPECT_EQ(iidText(iid), text);
}

// Calls slot `slot` of `object`'s vtable with the given signature.
template <typename... Args>
HRESULT callSlot(void* object, int slot, Args... args) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
  // The object's first word is its vtable pointer, so the caller must pass the interface pointer
  // itself, not a pointer to some other part of the object.
  void** vtable = *static_cast<void***>(object);
  // The method's hidden this pointer becomes the explicit first argument. The rest of the
  // signature is deduced from the arguments as passed, so their types must be exactly those the
  // method takes.
  return reinterpret_cast<Method>(vtable[slot])(object, args...);
}

// Handler and Interface are named by the caller; the argument types are deduced and serve both as
// the lambda's parameters and as the signature of the raw call.
template <typename Handler, typename Interface, typename... Args>
void expectInvokeAtSlot3(Args... args) {
  int calls = 0;
  // The lambda refers to this function's locals, so the handler must not outlive the call.
  auto handler = Handler::create([&](Args... received) {
    ++calls;
    // Comparing whole tuples catches swapped as well as altered arguments. Pointers are compared
    // by address, not by what they point at.
    EXPECT_EQ(std::make_tuple(received...), std::make_tuple(args...));
    // S_FALSE differs from the usual S_OK, so the check on the raw call proves that the lambda's
    // own result comes back through Invoke.
    return S_FALSE;
  });
  // The conversion to Interface gives the pointer whose first word is that interface's vtable,
  // which callSlot depends on.
  Interface* asInterface = handler.get();
  EXPECT_EQ(callSlot(asInterface, 3, args...), S_FALSE) << typeid(Interface).name();
  EXPECT_EQ(calls, 1) << typeid(Interface).name();
  // QueryInterface answers IUnknown and the handler's own IID only.
  void* out = nullptr;
  // Success adds a reference, so the count is now 2 and has to be released below.
  EXPECT_EQ(callSlot(asInterface, 0, &Interface::iid, &out), S_OK);
  EXPECT_EQ(out, asInterface);
  // Release (slot 2) drops the QueryInterface reference and returns the count left.
  EXPECT_EQ(callSlot(asInterface, 2), 1);
  // out still holds the pointer from the successful query, so the null check that follows proves
  // that a refused query clears it.
  EXPECT_EQ(callSlot(asInterface, 0, &ICoreWebView2::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

// The small addresses are distinct marks, not objects. They are only passed along and compared, so
// a handler that called AddRef or anything else on its arguments would crash here.
TEST(WebView2Slots, HandlersAnswerInvokeAtSlot3) {
  auto* environment = reinterpret_cast<ICoreWebView2Environment*>(0x10);
  auto* controller = reinterpret_cast<ICoreWebView2Controller*>(0x20);
  auto* view = reinterpret_cast<ICoreWebView2*>(0x30);
  auto* unknown = reinterpret_cast<IUnknown*>(0x40);
  // A failure code is paired with a non-null environment to show that both arguments are forwarded
  // as they came, with no special handling of errors.
  expectInvokeAtSlot3<EnvironmentCompletedHandler, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      HRESULT{E_ABORT}, environment);
  expectInvokeAtSlot3<ControllerCompletedHandler, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      HRESULT{S_OK}, controller);
  expectInvokeAtSlot3<WebMessageReceivedHandler, ICoreWebView2WebMessageReceivedEventHandler>(
      view, reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(0x50));
  expectInvokeAtSlot3<NavigationStartingHandler, ICoreWebView2NavigationStartingEventHandler>(
      view, reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(0x60));
  expectInvokeAtSlot3<NavigationCompletedHandler, ICoreWebView2NavigationCompletedEventHandler>(
      view, reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(0x80));
  expectInvokeAtSlot3<ProcessFailedHandler, ICoreWebView2ProcessFailedEventHandler>(
      view, reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(0x90));
  expectInvokeAtSlot3<WindowCloseRequestedHandler, ICoreWebView2WindowCloseRequestedEventHandler>(view, unknown);
  expectInvokeAtSlot3<BrowserProcessExitedHandler, ICoreWebView2BrowserProcessExitedEventHandler>(
      environment, reinterpret_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(0xA0));
  expectInvokeAtSlot3<FocusChangedHandler, ICoreWebView2FocusChangedEventHandler>(controller, unknown);
  expectInvokeAtSlot3<WebResourceRequestedHandler, ICoreWebView2WebResourceRequestedEventHandler>(
      view, reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(0x70));
  static const wchar_t kText[] = L"id-1";
  expectInvokeAtSlot3<AddScriptCompletedHandler, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      HRESULT{S_OK}, static_cast<LPCWSTR>(kText));
  expectInvokeAtSlot3<ExecuteScriptCompletedHandler, ICoreWebView2ExecuteScriptCompletedHandler>(
      HRESULT{E_FAIL}, static_cast<LPCWSTR>(kText));
}

// Takes ownership of a string a getter returned: copies it, then frees it with the COM allocator.
// Null becomes "<null>", so a missing value fails a comparison visibly instead of being read as a
// string; CoTaskMemFree accepts null.
std::wstring takeText(LPWSTR text) {
  std::wstring copy = text != nullptr ? text : L"<null>";
  CoTaskMemFree(text);
  return copy;
}

// Getters sit at the odd slots 3, 5, 7 and 9, each followed by its setter. The creation values are
// read first, then all four are set and read back.
TEST(WebView2Slots, OptionsObjectMethodsSitAtTheirSlots) {
  auto options = EnvironmentOptions::create(L"de-CH", std::wstring(kDefaultBrowserArguments));
  ICoreWebView2EnvironmentOptions* object = options.get();
  LPWSTR text = nullptr;
  // The values set at creation, read through the getter slots.
  ASSERT_EQ(callSlot(object, 3, &text), S_OK);
  EXPECT_EQ(takeText(text), L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,BackForwardCache");
  // The length adds up as 19 for "--disable-features=", then 10, 10 and 24 for the first three
  // names with their commas, and 16 for the last: 79.
  EXPECT_EQ(std::wstring(kDefaultBrowserArguments).size(), 79u);
  ASSERT_EQ(callSlot(object, 5, &text), S_OK);
  EXPECT_EQ(takeText(text), L"de-CH");
  ASSERT_EQ(callSlot(object, 7, &text), S_OK);
  EXPECT_EQ(takeText(text), L"86.0.616.0");
  // Starts as the opposite of the expected value, so a getter that reports success without writing
  // anything still fails. For the second read the variable holds FALSE and TRUE is expected, which
  // works the same way.
  BOOL allow = TRUE;
  ASSERT_EQ(callSlot(object, 9, &allow), S_OK);
  EXPECT_EQ(allow, FALSE);

  // Each setter slot changes exactly its own value.
  EXPECT_EQ(callSlot(object, 4, static_cast<LPCWSTR>(L"args")), S_OK);
  EXPECT_EQ(callSlot(object, 6, static_cast<LPCWSTR>(L"fr")), S_OK);
  EXPECT_EQ(callSlot(object, 8, static_cast<LPCWSTR>(L"100.0.0.0")), S_OK);
  EXPECT_EQ(callSlot(object, 10, BOOL{TRUE}), S_OK);
  // Reading starts only after every setter has run, so one that wrote into a neighbour's value
  // shows: had slot 6 replaced the arguments, slot 3 would return "fr".
  const std::pair<int, const wchar_t*> reads[] = {{3, L"args"}, {5, L"fr"}, {7, L"100.0.0.0"}};
  for (const auto& [slot, expected] : reads) {
    // This must be an ASSERT: text still holds the pointer freed in the previous round, and going
    // on after a failed getter would free it twice.
    ASSERT_EQ(callSlot(object, slot, &text), S_OK);
    EXPECT_EQ(takeText(text), expected) << "slot " << slot;
  }
  ASSERT_EQ(callSlot(object, 9, &allow), S_OK);
  EXPECT_EQ(allow, TRUE);

  // The newer option interfaces are not implemented: the engine's defaults apply.
  void* out = nullptr;
  const IID options2 = {0xff85c98a, 0x1ba7, 0x4a6b, {0x90, 0xc8, 0x2b, 0x75, 0x2c, 0x89, 0xe9, 0xe2}};
  EXPECT_EQ(callSlot(object, 0, &options2, &out), E_NOINTERFACE);
  EXPECT_EQ(callSlot(object, 0, &ICoreWebView2EnvironmentOptions::iid, &out), S_OK);
  EXPECT_EQ(out, object);
  // Balances the reference added by the successful QueryInterface; options still holds its own.
  object->Release();
}

}  // namespace
}  // namespace qovin::webview2
