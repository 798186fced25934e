/*
 * Describes the vtable shapes through which the host drives a WebView2; position and parameters
 * are the contract, while method names matter only to this program. Control runs from a loader
 * function that yields an environment, to CreateCoreWebView2Controller, to get_CoreWebView2, whose
 * object leads on to the settings and the profile. Creation and script calls finish in handlers,
 * so their returned HRESULT covers only the start. An add_ method writes a token that the matching
 * remove_ method takes back. Interface pointers obtained through out parameters carry a reference
 * that the caller must Release.
 */
#pragma once

// The WebView2 interfaces the host calls, plus the options interface it
// implements, after Microsoft's WebView2 SDK interface definition
// (WebView2.idl: IIDs, and methods in vtable order). Slot numbers are in the comments; a test calls each used method
// through these declarations on an object whose vtable records the slot hit.
// Newer interfaces (Controller2, Settings5, ICoreWebView2_13) are reached by
// QueryInterface; an older runtime answers E_NOINTERFACE.

#include "window/win32/webview2/webview2_callbacks.h"

namespace qovin::webview2 {

// Counting starts at 3 because IUnknown's QueryInterface, AddRef and Release hold slots 0 to 2.
// Declaration order fixes the numbers: put_IsStatusBarEnabled, slot 10, is read at byte 80 of an
// x64 vtable, 8 bytes a slot. Inserting, removing or swapping a line sends later calls to other
// methods without a compile error. A virtual destructor would take vtable entries too, so none is
// declared, and objects are given up with Release, not delete.
struct ICoreWebView2Settings : IUnknown {
  // The iid is what QueryInterface is asked for. A derived interface must declare its own:
  // otherwise C++ finds the base's iid by inheritance, and the query can succeed with a pointer
  // whose vtable is too short.
  QOVIN_IID(0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00);
  // To start calling a placeholder's method, replace the line in place with the real signature.
  // The parameterless form cannot carry arguments, and in an x86 __stdcall build the callee would
  // pop bytes the caller had not pushed.
  QOVIN_UNUSED_SLOT(get_IsScriptEnabled);                                                  // 3
  QOVIN_UNUSED_SLOT(put_IsScriptEnabled);                                                  // 4
  QOVIN_UNUSED_SLOT(get_IsWebMessageEnabled);                                              // 5
  QOVIN_UNUSED_SLOT(put_IsWebMessageEnabled);                                              // 6
  QOVIN_UNUSED_SLOT(get_AreDefaultScriptDialogsEnabled);                                   // 7
  QOVIN_UNUSED_SLOT(put_AreDefaultScriptDialogsEnabled);                                   // 8
  QOVIN_UNUSED_SLOT(get_IsStatusBarEnabled);                                               // 9
  // A setting changed after a navigation has started applies from the next top-level navigation,
  // so these puts belong before the first Navigate.
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;   // 10
  QOVIN_UNUSED_SLOT(get_AreDevToolsEnabled);                                               // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;   // 12
  QOVIN_UNUSED_SLOT(get_AreDefaultContextMenusEnabled);                                    // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;   // 14
  QOVIN_UNUSED_SLOT(get_AreHostObjectsAllowed);                                            // 15
  QOVIN_UNUSED_SLOT(put_AreHostObjectsAllowed);                                            // 16
  QOVIN_UNUSED_SLOT(get_IsZoomControlEnabled);                                             // 17
  // Covers zooming by keyboard and mouse wheel. Pinch scaling has its own switch,
  // put_IsPinchZoomEnabled in ICoreWebView2Settings5.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;            // 18
  QOVIN_UNUSED_SLOT(get_IsBuiltInErrorPageEnabled);                                        // 19
  QOVIN_UNUSED_SLOT(put_IsBuiltInErrorPageEnabled);                                        // 20
};

// Settings2 to Settings4 add only slots the host never calls.
struct ICoreWebView2Settings5 : ICoreWebView2Settings {
  QOVIN_IID(0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39);
  QOVIN_UNUSED_SLOT(get_UserAgent);                                           // 21 (Settings2)
  QOVIN_UNUSED_SLOT(put_UserAgent);                                           // 22
  QOVIN_UNUSED_SLOT(get_AreBrowserAcceleratorKeysEnabled);                    // 23 (Settings3)
  QOVIN_UNUSED_SLOT(put_AreBrowserAcceleratorKeysEnabled);                    // 24
  QOVIN_UNUSED_SLOT(get_IsPasswordAutosaveEnabled);                           // 25 (Settings4)
  QOVIN_UNUSED_SLOT(put_IsPasswordAutosaveEnabled);                           // 26
  QOVIN_UNUSED_SLOT(get_IsGeneralAutofillEnabled);                            // 27
  QOVIN_UNUSED_SLOT(put_IsGeneralAutofillEnabled);                            // 28
  QOVIN_UNUSED_SLOT(get_IsPinchZoomEnabled);                                  // 29
  // The base has 18 methods from slot 3, so this interface starts at 3 + 18 = 21, and its tenth
  // method lands on 21 + 9 = 30. The pointer must come from QueryInterface with this type's iid; a
  // plain cast from ICoreWebView2Settings could read past the end of an older object's vtable.
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;   // 30
};

// Reached through ICoreWebView2_13::get_Profile. Views can share a profile, so a value set here
// also affects other views that use the same one.
struct ICoreWebView2Profile : IUnknown {
  QOVIN_IID(0x79110ad3, 0xcd5d, 0x4373, 0x8b, 0xc3, 0xc6, 0x06, 0x58, 0xf1, 0x7a, 0x5f);
  QOVIN_UNUSED_SLOT(get_ProfileName);                                                     // 3
  QOVIN_UNUSED_SLOT(get_IsInPrivateModeEnabled);                                          // 4
  QOVIN_UNUSED_SLOT(get_ProfilePath);                                                     // 5
  QOVIN_UNUSED_SLOT(get_DefaultDownloadFolderPath);                                       // 6
  QOVIN_UNUSED_SLOT(put_DefaultDownloadFolderPath);                                       // 7
  QOVIN_UNUSED_SLOT(get_PreferredColorScheme);                                            // 8
  // Decides what pages see through the prefers-color-scheme media query; kColorSchemeAuto follows
  // the system's choice. The enum's fixed INT32 type keeps the argument at the width the ABI
  // expects.
  virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(PreferredColorScheme value) = 0;  // 9
};

struct ICoreWebView2 : IUnknown {
  QOVIN_IID(0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e);
  // The returned object is also the one to query for ICoreWebView2Settings5. Each pointer
  // obtained, from here and from that query, needs its own Release.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  // The string is allocated for the caller, who frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // 4
  // A uri without a scheme is rejected with E_INVALIDARG. Success says only that the navigation
  // was started; its outcome arrives through NavigationCompleted.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // 5
  // The content is limited to 2 MB. The document gets about:blank as its address, so relative URLs
  // in it have no useful base.
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;           // 6
  // Subscribe before the first Navigate, or that navigation's event can be missed. The event
  // source keeps its own reference to the handler while it is registered, so the caller can
  // release its reference after a successful add.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                           EventRegistrationToken* token) = 0;  // 7
  // A token has meaning only for the remove method paired with the add that wrote it, on the same
  // object. It is an 8-byte structure passed by value, not a pointer.
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
  QOVIN_UNUSED_SLOT(add_ContentLoading);                   // 9
  QOVIN_UNUSED_SLOT(remove_ContentLoading);                // 10
  QOVIN_UNUSED_SLOT(add_SourceChanged);                    // 11
  QOVIN_UNUSED_SLOT(remove_SourceChanged);                 // 12
  QOVIN_UNUSED_SLOT(add_HistoryChanged);                   // 13
  QOVIN_UNUSED_SLOT(remove_HistoryChanged);                // 14
  // Raised for failed navigations as well as successful ones, so the handler has to ask its
  // arguments for the result before treating the page as loaded.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                            EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;  // 16
  QOVIN_UNUSED_SLOT(add_FrameNavigationStarting);          // 17
  QOVIN_UNUSED_SLOT(remove_FrameNavigationStarting);       // 18
  QOVIN_UNUSED_SLOT(add_FrameNavigationCompleted);         // 19
  QOVIN_UNUSED_SLOT(remove_FrameNavigationCompleted);      // 20
  QOVIN_UNUSED_SLOT(add_ScriptDialogOpening);              // 21
  QOVIN_UNUSED_SLOT(remove_ScriptDialogOpening);           // 22
  QOVIN_UNUSED_SLOT(add_PermissionRequested);              // 23 (clipboard access is off)
  QOVIN_UNUSED_SLOT(remove_PermissionRequested);           // 24
  // The kinds are listed in ProcessFailedKind and call for different recovery: after
  // kBrowserProcessExited the view is unusable and must be created again, while after
  // kRenderProcessExited the same view can navigate again.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) = 0;  // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;  // 26
  // The script runs in documents created later, before their own scripts, and not in the one
  // already loaded. Registration is asynchronous, so a Navigate that depends on the script has to
  // wait for the handler. The handler receives an id meant for removal, but slot 28 is a
  // placeholder, so a script added through this declaration stays for the life of the view.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
  QOVIN_UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated);  // 28
  // The handler receives the result encoded as JSON, not as raw text: a script yielding the string
  // ok arrives as "ok" with its quotes, and one yielding undefined arrives as null.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
  QOVIN_UNUSED_SLOT(CapturePreview);                       // 30
  QOVIN_UNUSED_SLOT(Reload);                               // 31
  QOVIN_UNUSED_SLOT(PostWebMessageAsJson);                 // 32
  QOVIN_UNUSED_SLOT(PostWebMessageAsString);               // 33
  // Carries messages from the page to the host. The opposite direction, slots 32 and 33, is made
  // of placeholders, so through this declaration the host reaches the page by running script.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 34
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 35
  QOVIN_UNUSED_SLOT(CallDevToolsProtocolMethod);           // 36
  QOVIN_UNUSED_SLOT(get_BrowserProcessId);                 // 37
  QOVIN_UNUSED_SLOT(get_CanGoBack);                        // 38
  QOVIN_UNUSED_SLOT(get_CanGoForward);                     // 39
  QOVIN_UNUSED_SLOT(GoBack);                               // 40
  QOVIN_UNUSED_SLOT(GoForward);                            // 41
  QOVIN_UNUSED_SLOT(GetDevToolsProtocolEventReceiver);     // 42
  QOVIN_UNUSED_SLOT(Stop);                                 // 43
  QOVIN_UNUSED_SLOT(add_NewWindowRequested);               // 44
  QOVIN_UNUSED_SLOT(remove_NewWindowRequested);            // 45
  QOVIN_UNUSED_SLOT(add_DocumentTitleChanged);             // 46
  QOVIN_UNUSED_SLOT(remove_DocumentTitleChanged);          // 47
  QOVIN_UNUSED_SLOT(get_DocumentTitle);                    // 48
  QOVIN_UNUSED_SLOT(AddHostObjectToScript);                // 49
  QOVIN_UNUSED_SLOT(RemoveHostObjectFromScript);           // 50
  QOVIN_UNUSED_SLOT(OpenDevToolsWindow);                   // 51
  QOVIN_UNUSED_SLOT(add_ContainsFullScreenElementChanged);     // 52
  QOVIN_UNUSED_SLOT(remove_ContainsFullScreenElementChanged);  // 53
  QOVIN_UNUSED_SLOT(get_ContainsFullScreenElement);            // 54
  // Subscribing alone delivers nothing: the event is raised only for requests that match a filter
  // set with AddWebResourceRequestedFilter. To answer a request itself, a handler attaches a
  // response made by ICoreWebView2Environment::CreateWebResourceResponse.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 55
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;  // 56
  // The uri is a pattern in which * matches any run of characters and ? a single one. The const on
  // both parameters affects only an implementation's body, not the signature or how arguments are
  // passed.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                                  const WebResourceContext resourceContext) = 0;  // 57
  QOVIN_UNUSED_SLOT(RemoveWebResourceRequestedFilter);  // 58
  // Raised when page content asks for its window to be closed, as with window.close(). The view
  // closes nothing itself; the host decides what happens to the parent window.
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 59
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;  // 60
};

// ICoreWebView2_2 to ICoreWebView2_12 add only slots the host never calls;
// they are folded into this one declaration, which keeps their places.
struct ICoreWebView2_13 : ICoreWebView2 {
  QOVIN_IID(0xf75f09a8, 0x667e, 0x4983, 0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84);
  // The base ends at slot 60, so counting goes on at 61. Folding the versions together works
  // because each one derives singly from the one before, giving one continuous vtable; the marks
  // in brackets show where each version's methods begin.
  QOVIN_UNUSED_SLOT(add_WebResourceResponseReceived);            // 61 (_2)
  QOVIN_UNUSED_SLOT(remove_WebResourceResponseReceived);         // 62
  QOVIN_UNUSED_SLOT(NavigateWithWebResourceRequest);             // 63
  QOVIN_UNUSED_SLOT(add_DOMContentLoaded);                       // 64
  QOVIN_UNUSED_SLOT(remove_DOMContentLoaded);                    // 65
  QOVIN_UNUSED_SLOT(get_CookieManager);                          // 66
  QOVIN_UNUSED_SLOT(get_Environment);                            // 67
  QOVIN_UNUSED_SLOT(TrySuspend);                                 // 68 (_3)
  QOVIN_UNUSED_SLOT(Resume);                                     // 69
  QOVIN_UNUSED_SLOT(get_IsSuspended);                            // 70
  QOVIN_UNUSED_SLOT(SetVirtualHostNameToFolderMapping);          // 71
  QOVIN_UNUSED_SLOT(ClearVirtualHostNameToFolderMapping);        // 72
  QOVIN_UNUSED_SLOT(add_FrameCreated);                           // 73 (_4)
  QOVIN_UNUSED_SLOT(remove_FrameCreated);                        // 74
  QOVIN_UNUSED_SLOT(add_DownloadStarting);                       // 75
  QOVIN_UNUSED_SLOT(remove_DownloadStarting);                    // 76
  QOVIN_UNUSED_SLOT(add_ClientCertificateRequested);             // 77 (_5)
  QOVIN_UNUSED_SLOT(remove_ClientCertificateRequested);          // 78
  QOVIN_UNUSED_SLOT(OpenTaskManagerWindow);                      // 79 (_6)
  QOVIN_UNUSED_SLOT(PrintToPdf);                                 // 80 (_7)
  QOVIN_UNUSED_SLOT(add_IsMutedChanged);                         // 81 (_8)
  QOVIN_UNUSED_SLOT(remove_IsMutedChanged);                      // 82
  QOVIN_UNUSED_SLOT(get_IsMuted);                                // 83
  QOVIN_UNUSED_SLOT(put_IsMuted);                                // 84
  QOVIN_UNUSED_SLOT(add_IsDocumentPlayingAudioChanged);          // 85
  QOVIN_UNUSED_SLOT(remove_IsDocumentPlayingAudioChanged);       // 86
  QOVIN_UNUSED_SLOT(get_IsDocumentPlayingAudio);                 // 87
  QOVIN_UNUSED_SLOT(add_IsDefaultDownloadDialogOpenChanged);     // 88 (_9)
  QOVIN_UNUSED_SLOT(remove_IsDefaultDownloadDialogOpenChanged);  // 89
  QOVIN_UNUSED_SLOT(get_IsDefaultDownloadDialogOpen);            // 90
  QOVIN_UNUSED_SLOT(OpenDefaultDownloadDialog);                  // 91
  QOVIN_UNUSED_SLOT(CloseDefaultDownloadDialog);                 // 92
  QOVIN_UNUSED_SLOT(get_DefaultDownloadDialogCornerAlignment);   // 93
  QOVIN_UNUSED_SLOT(put_DefaultDownloadDialogCornerAlignment);   // 94
  QOVIN_UNUSED_SLOT(get_DefaultDownloadDialogMargin);            // 95
  QOVIN_UNUSED_SLOT(put_DefaultDownloadDialogMargin);            // 96
  QOVIN_UNUSED_SLOT(add_BasicAuthenticationRequested);           // 97 (_10)
  QOVIN_UNUSED_SLOT(remove_BasicAuthenticationRequested);        // 98
  QOVIN_UNUSED_SLOT(CallDevToolsProtocolMethodForSession);       // 99 (_11)
  QOVIN_UNUSED_SLOT(add_ContextMenuRequested);                   // 100
  QOVIN_UNUSED_SLOT(remove_ContextMenuRequested);                // 101
  QOVIN_UNUSED_SLOT(add_StatusBarTextChanged);                   // 102 (_12)
  QOVIN_UNUSED_SLOT(remove_StatusBarTextChanged);                // 103
  QOVIN_UNUSED_SLOT(get_StatusBarText);                          // 104
  // The 45th method here: 61 + 44 = 105, which is byte 840 of an x64 vtable. One placeholder lost
  // anywhere above would make this call land on get_StatusBarText, whose out parameter is a string
  // rather than an interface.
  virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;  // 105
};

struct ICoreWebView2Controller : IUnknown {
  QOVIN_IID(0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f);
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;  // 3
  // Visibility is separate from the parent window's own state, so hiding or minimising the parent
  // does not change it. The host has to set it to let the view stop rendering.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;   // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;        // 5
  // The rectangle is relative to the parent window's client area, and the view does not resize
  // itself with the parent. The host must set it again whenever the client size changes.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;         // 6
  QOVIN_UNUSED_SLOT(get_ZoomFactor);                                     // 7
  QOVIN_UNUSED_SLOT(put_ZoomFactor);                                     // 8
  QOVIN_UNUSED_SLOT(add_ZoomFactorChanged);                              // 9
  QOVIN_UNUSED_SLOT(remove_ZoomFactorChanged);                           // 10
  QOVIN_UNUSED_SLOT(SetBoundsAndZoomFactor);                             // 11
  // Hands keyboard focus into the page. kMoveFocusNext and kMoveFocusPrevious enter at the first
  // or last focusable element, as Tab and Shift+Tab would; kMoveFocusProgrammatic implies no
  // direction.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;  // 12
  QOVIN_UNUSED_SLOT(add_MoveFocusRequested);                             // 13
  QOVIN_UNUSED_SLOT(remove_MoveFocusRequested);                          // 14
  // GotFocus and LostFocus share one handler interface, and its arguments are a bare IUnknown, so
  // a handler cannot tell from them which event fired. Separate handler objects, each with its own
  // token, keep the two apart.
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                                  EventRegistrationToken* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;  // 18
  QOVIN_UNUSED_SLOT(add_AcceleratorKeyPressed);                          // 19
  QOVIN_UNUSED_SLOT(remove_AcceleratorKeyPressed);                       // 20
  QOVIN_UNUSED_SLOT(get_ParentWindow);                                   // 21
  QOVIN_UNUSED_SLOT(put_ParentWindow);                                   // 22
  // Needed when the parent window moves without a size change: the bounds stay equal, yet popups
  // and other screen-positioned parts must learn the new place.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
  // Shuts the view down explicitly; releasing pointers is not a substitute, since other references
  // may remain. Calls on the view fail afterwards, so remaining work, such as removing handlers,
  // belongs before it.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                              // 24
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;  // 25
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  QOVIN_IID(0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab);
  QOVIN_UNUSED_SLOT(get_DefaultBackgroundColor);                          // 26
  // The bytes lie in memory as a, r, g, b. Opaque 16, 32, 48 is {255, 16, 32, 48}, which a
  // little-endian register holds as 0x302010FF; a COLORREF for the same colour is 0x00302010, so
  // the two cannot be interchanged.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color value) = 0;  // 27
};

struct ICoreWebView2Environment : IUnknown {
  QOVIN_IID(0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc);
  // The controller comes only through the handler, which is called on the creating thread by way
  // of its message loop. Blocking that thread without pumping messages means the handler does not
  // run.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  // The headers are one raw string with lines separated by newlines, such as "Content-Type:
  // text/html". The status code and phrase travel apart, for example 404 and "Not Found". The
  // caller owns a reference to the response.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                              LPCWSTR reasonPhrase, LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;  // 4
};

// Environment2 to Environment4 add only slots the host never calls; they
// are folded into this one declaration, which keeps their places.
struct ICoreWebView2Environment5 : ICoreWebView2Environment {
  QOVIN_IID(0x319e423d, 0xe0d7, 0x4b8d, 0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17);
  QOVIN_UNUSED_SLOT(get_BrowserVersionString);                // 5
  QOVIN_UNUSED_SLOT(add_NewBrowserVersionAvailable);          // 6
  QOVIN_UNUSED_SLOT(remove_NewBrowserVersionAvailable);       // 7
  QOVIN_UNUSED_SLOT(CreateWebResourceRequest);                // 8 (Environment2)
  QOVIN_UNUSED_SLOT(CreateCoreWebView2CompositionController); // 9 (Environment3)
  QOVIN_UNUSED_SLOT(CreateCoreWebView2PointerInfo);           // 10
  QOVIN_UNUSED_SLOT(GetAutomationProviderForWindow);          // 11 (Environment4)
  // The subscription sits on the environment, not on a view, because it reports the end of the
  // browser process that its views share. The environment must therefore be kept alive past Close
  // on the controller if the host waits for this event, for instance before deleting the user data
  // folder.
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* eventHandler,
                                                             EventRegistrationToken* token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;  // 13
};

// Implemented by the host. String getters hand out CoTaskMemAlloc copies,
// which the caller frees with CoTaskMemFree.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  QOVIN_IID(0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5);
  // There are no placeholders in this interface because here the calls come from outside: an
  // implementing class must give all eight methods a body with these exact parameters, or it stays
  // abstract and cannot be created. It must also answer QueryInterface for this iid, since
  // CreateEnvironmentInternalFn receives the options as a plain IUnknown.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;       // 3
  // By COM's rules an input string belongs to the caller and is valid only during the call, so an
  // implementation that keeps the value must copy it.
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;       // 4
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                         // 5
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                         // 6
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;   // 7
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;   // 8
  // The out parameter is a 4-byte BOOL. Writing it through a one-byte bool pointer would leave
  // three bytes unset, and the reader could take FALSE for true.
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;   // 10
};

// The public loader export (WebView2Loader.dll).
using CreateEnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

// The runtime's own entry point (EmbeddedBrowserWebView.dll). Microsoft does
// not document it: it is what the SDK's WebView2Loader.dll calls once it has
// found a runtime, and our own loader depends on it the same way. It creates
// an environment from that runtime only, with none of the loader's search,
// variables or policies. runtimeType: 0 installed, 1 fixed, -1 unknown. A
// runtime that renames it or changes its parameters breaks every start
// without a WebView2Loader.dll beside the program: a missing export ends the
// start with 101 and a line naming the runtime and the entry point; changed
// parameters cannot be detected here.
using CreateEnvironmentInternalFn = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

}  // namespace qovin::webview2
