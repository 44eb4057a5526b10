#pragma once

#include <string_view>

namespace kinfolio::shell {

// Names of the script message handlers the injected scripts post to.
inline constexpr std::string_view kCommandHandlerName = "kinfolio";
inline constexpr std::string_view kOpenUrlHandlerName = "kinfolio_open_url";
inline constexpr std::string_view kShellActionsHandlerName = "kinfolio_shell";

// Every injected script is a function of one argument, the bridge token:
// a random text the native side made for this run. Each message starts with
// it, and the native handlers answer nothing else. The scripts are injected
// into the top frame only, so a sub-frame (which sees the same message
// handlers) cannot post a message that is answered.

// The command bridge, injected at document start into the top frame.
// Defines a non-writable, non-configurable window.kinfolio whose
// invoke(cmd, args) posts the token followed by JSON.stringify({cmd, args})
// to the "kinfolio" handler and returns its Promise: resolved with the
// result value, or rejected with an Error whose message is the error text.
// The handler is captured when the script runs, so the page cannot swap it
// afterwards.
inline constexpr std::string_view kBridgeScript = R"JS(((token) => {
  const handler = window.webkit.messageHandlers.kinfolio;
  const invoke = (cmd, args) => {
    try {
      return handler.postMessage(token + JSON.stringify({ cmd, args: args === undefined ? {} : args }));
    } catch (error) {
      return Promise.reject(error);
    }
  };
  Object.defineProperty(window, "kinfolio", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})
)JS";

// The link script: a click on a link with target "_blank", or with Ctrl or
// Shift held, whose URL is http, https, mailto or tel is sent to the link
// opener instead of being followed in the window. Clicks already handled,
// with another button than the primary one, or with Meta or Alt held are
// left alone, and so are all other links. Only a click the user made acts:
// a click dispatched by a script (not trusted) or one outside a user
// gesture opens nothing.
inline constexpr std::string_view kLinkScript = R"JS(((token) => {
  const handler = window.webkit.messageHandlers.kinfolio_open_url;
  const opened = new Set(["http:", "https:", "mailto:", "tel:"]);
  const duringGesture = () => !navigator.userActivation || navigator.userActivation.isActive;
  window.addEventListener("click", (event) => {
    if (!event.isTrusted || !duringGesture()) return;
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof Node && node.nodeName === "A");
    if (!anchor || !anchor.href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!opened.has(url.protocol)) return;
    event.preventDefault();
    handler.postMessage(token + url.href);
  });
})
)JS";

// The shell's actions for the page: a non-writable, non-configurable
// window.kinfolioShell with print() (the system print dialog for the page as
// it stands, under its print styles), savePdf(fileName) (the same page
// printed by WebKit to a PDF file where the user chooses in the save
// dialog), showFile(path) (a file saved in this run shown in its folder) and
// openAttachment(id) (a stored file opened in the desktop's program for its
// type, through a private copy). Each returns a Promise resolved with
// undefined, or rejected with an Error whose message is the failure text.
inline constexpr std::string_view kShellActionsScript = R"JS(((token) => {
  const handler = window.webkit.messageHandlers.kinfolio_shell;
  const send = (request) => {
    try {
      return handler.postMessage(token + JSON.stringify(request)).then(() => undefined);
    } catch (error) {
      return Promise.reject(error);
    }
  };
  const actions = Object.freeze({
    print: () => send({ action: "print" }),
    savePdf: (fileName) => send({ action: "savePdf", fileName: String(fileName) }),
    openAttachment: (id) => send({ action: "openAttachment", id: String(id) }),
    showFile: (path) => send({ action: "showFile", path: String(path) }),
  });
  Object.defineProperty(window, "kinfolioShell", {
    value: actions,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})
)JS";

}  // namespace kinfolio::shell
