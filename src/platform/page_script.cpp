/*
 * Builds the two pieces of JavaScript the host runs in the page: page_script installs the
 * interface, event_script feeds it one event. Calls go out through `call`, which stamps the token
 * on each and turns the answering envelope into a resolved value or a thrown text. Events come in
 * through `deliver`, which finds the listeners that `listen` stored under the event's name. The
 * updater handle joins both paths: it listens for progress before it starts the download, so that
 * early events are not lost, and stops listening when the call ends either way.
 */
#include "platform/page_script.h"

namespace brisvale::platform {
namespace {

// Every call is one message {t, kind, name, args, bytes} as JSON text; the host answers with the
// JSON text of an envelope {ok, value} or {ok, error}, so a failure reaches the page as the plain
// error text. The envelope arrives as the message of the reply's rejection (the host sends text
// only, never a JavaScript value: see PendingReply in application.cpp), so a call that resolves
// had no answer of the host's; a rejection whose message is no envelope is WebKit's own and
// passes on as its text.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.top !== window || window.brisvale) return;
  // Injected once the document element exists, before anything of the page runs or paints.
  if (@SOFTWARE_PAINT@) document.documentElement.setAttribute("data-paint", "software");
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.brisvale;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const TOKEN = "@TOKEN@";

  // No call of the page changes the window: WebKit would otherwise let the top frame resize and
  // move the launcher's window.
  for (const name of ["resizeTo", "resizeBy", "moveTo", "moveBy"]) {
    Object.defineProperty(window, name, { value: () => {}, writable: false, configurable: false });
  }

  const MALFORMED = "malformed reply from the launcher";
  const envelope = (text) => {
    try {
      const reply = JSON.parse(text);
      return reply && typeof reply === "object" && typeof reply.ok === "boolean" ? reply : null;
    } catch (_) {
      return null;
    }
  };
  const call = (kind, name, args, bytes) =>
    post(JSON.stringify({ t: TOKEN, kind, name, args: args === undefined ? null : args, bytes: !!bytes })).then(
      () => {
        throw MALFORMED;
      },
      (err) => {
        const text = String(err && err.message ? err.message : err);
        const reply = envelope(text);
        if (!reply) throw text;
        if (reply.ok === true) return reply.value;
        throw typeof reply.error === "string" ? reply.error : MALFORMED;
      },
    );
  const facility = (name, args) => call("facility", name, args === undefined ? {} : args, false);

  const listeners = new Map();
  let nextId = 1;
  const listen = (event, fn) => {
    const id = nextId++;
    let set = listeners.get(event);
    if (!set) {
      set = new Map();
      listeners.set(event, set);
    }
    set.set(id, fn);
    return Promise.resolve(() => {
      set.delete(id);
    });
  };
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const fn of Array.from(set.values())) {
      try {
        fn({ event, payload });
      } catch (err) {
        console.error(err);
      }
    }
  };
  Object.defineProperty(window, "@DELIVER@", { value: deliver });

  const UPDATER_PROGRESS = "brisvale://updater-progress";
  const updateHandle = (info) => ({
    version: info.version,
    body: info.body === undefined ? null : info.body,
    date: info.date === undefined ? null : info.date,
    downloadAndInstall: async (onEvent) => {
      const unlisten = await listen(UPDATER_PROGRESS, (e) => {
        if (typeof onEvent === "function") onEvent(e.payload);
      });
      try {
        await facility("updater.downloadAndInstall", { id: info.id === undefined ? null : info.id });
      } finally {
        unlisten();
      }
    },
  });

  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const api = {
    invoke: (command, args) =>
      isBytes(args) ? call("invoke", String(command), null, true) : call("invoke", String(command), args === undefined ? {} : args, false),
    listen,
    dialog: {
      open: (options) => facility("dialog.open", options || {}),
      save: (options) => facility("dialog.save", options || {}),
    },
    opener: {
      openUrl: (url) => facility("opener.openUrl", { url: String(url) }).then(() => undefined),
    },
    process: {
      relaunch: () => facility("process.relaunch").then(() => undefined),
      exit: (code) => facility("process.exit", { code: code === undefined ? 0 : code }).then(() => undefined),
    },
    app: {
      getVersion: () => facility("app.getVersion"),
      getName: () => facility("app.getName"),
    },
    updater: {
      check: () => facility("updater.check").then((info) => (info ? updateHandle(info) : null)),
    },
  };
  if (@AUTOMATION@) {
    const violations = [];
    document.addEventListener(
      "securitypolicyviolation",
      (e) => violations.push({ directive: e.violatedDirective, blocked: e.blockedURI, sample: e.sample }),
      true,
    );
    api.__test = {
      queueDialogAnswers: (answers) => facility("test.queueDialogAnswers", { answers }),
      openedUrls: () => facility("test.openedUrls"),
      focusWindow: () => facility("test.focusWindow"),
      emit: (event, payload) => facility("test.emit", { event: String(event), payload: payload === undefined ? null : payload }),
      policyViolations: () => Promise.resolve(violations.slice()),
    };
  }
  Object.defineProperty(window, "brisvale", { value: Object.freeze(api), enumerable: true });
})();
)JS";

// Replaces each occurrence in place, from left to right. The search resumes behind the inserted
// text, so a replacement that contains `from` is not expanded again: "@TOKEN@" found at position
// 100 and replaced by 32 digits continues at 132. `from` must not be empty, since an empty text is
// found at every position and the loop would keep inserting.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

}  // namespace

// Fills the placeholders of a fresh copy of kScript. The values go in as source text without
// escaping, so each must suit the place it lands in.
std::string page_script(std::string_view token, bool automation, PaintMode paint) {
    std::string script(kScript);
    // Becomes the bare condition of an `if`, hence the words true and false without quotes.
    replace_all(script, "@SOFTWARE_PAINT@", paint == PaintMode::software ? "true" : "false");
    // Lands between double quotes, so a token with a quote, a backslash or a line break would
    // break the whole script; the hexadecimal digits of new_page_token fit as they are.
    replace_all(script, "@TOKEN@", token);
    // The same constant names the function in event_script, so definition and call cannot drift
    // apart.
    replace_all(script, "@DELIVER@", kDeliverFunction);
    // With false the test hooks remain in the script's text, but their block does not run and
    // `__test` is absent from the interface.
    replace_all(script, "@AUTOMATION@", automation ? "true" : "false");
    return script;
}

// For the event "ready" with payload {"n":1} the result is: window.__brisvaleDeliver &&
// window.__brisvaleDeliver("ready", {"n":1}); Both arguments are pasted in as JavaScript
// expressions, so the event name must arrive as JSON text with its quotes.
std::string event_script(std::string_view event_json, std::string_view payload_json) {
    std::string script = "window.";
    script += kDeliverFunction;
    // Where the interface did not install itself, as in a page without the message handler, the
    // function is undefined; the test makes the script do nothing there instead of throwing.
    script += " && window.";
    script += kDeliverFunction;
    script += "(";
    script += event_json;
    script += ", ";
    script += payload_json;
    script += ");";
    return script;
}

}  // namespace brisvale::platform
