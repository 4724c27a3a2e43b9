/*
 * Builds the script that gives a page its window.vimlo object, by filling the two placeholders of
 * a fixed text. In the page, calls go out through post() as messages to the native handler, and
 * each promise settles with the reply's "ok" value or rejects with its "err" value. Events come in
 * through __dispatch() and __resized(), which run the registered callbacks and log what these
 * throw, so one failing callback does not stop the rest. Both kinds of registration take ids from
 * one counter, so unlisten() can remove either by id alone.
 */
#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace vimlo::shell {

namespace {

// Every reply of the shell is the text {"ok": value} or {"err": value}, so the failure value
// reaches the page exactly as the back end answered it. The page parses the text itself: a
// value handed over as an object would lose the order of its members on the way.
constexpr char const* script_body = R"JS(
(() => {
  if (window.vimlo || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.vimlo)
    return;
  const handler = window.webkit.messageHandlers.vimlo;
  const post = (message) => handler.postMessage(message).then((text) => {
    const answer = JSON.parse(text);
    if (answer && Object.prototype.hasOwnProperty.call(answer, "err"))
      throw answer.err;
    return answer && answer.ok !== undefined ? answer.ok : null;
  });
  const listeners = new Map();
  const resizeHandlers = new Map();
  let nextId = 1;
  const windowOp = (op) => post({ kind: "window", op });

  const bridge = {
    label: LABEL,
    invoke(cmd, args) {
      return post({ kind: "invoke", cmd: String(cmd), args: JSON.parse(JSON.stringify(args === undefined ? {} : args)) });
    },
    listen(event, callback) {
      const id = nextId++;
      listeners.set(id, { event: String(event), callback });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
      resizeHandlers.delete(id);
    },
    window: Object.freeze({
      isMaximized: () => windowOp("isMaximized"),
      toggleMaximize: () => windowOp("toggleMaximize").then(() => undefined),
      minimize: () => windowOp("minimize").then(() => undefined),
      close: () => windowOp("close").then(() => undefined),
      startDragging: () => windowOp("startDragging").then(() => undefined),
      onResized(callback) {
        const id = nextId++;
        resizeHandlers.set(id, callback);
        return id;
      },
    }),
    assetUrl(path) {
      return ASSET_PREFIX + encodeURIComponent(String(path));
    },
    pickFolder(options) {
      const given = options || {};
      const picked = {};
      if (given.title !== undefined) picked.title = String(given.title);
      if (given.defaultPath !== undefined) picked.defaultPath = String(given.defaultPath);
      return post({ kind: "dialog", op: "pickFolder", options: picked });
    },
    __dispatch(event, payload) {
      for (const entry of Array.from(listeners.values())) {
        if (entry.event !== event) continue;
        try { entry.callback(payload); } catch (error) { console.error(error); }
      }
    },
    __resized() {
      for (const callback of Array.from(resizeHandlers.values())) {
        try { callback(); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, "vimlo", { value: Object.freeze(bridge), enumerable: true });

  const interactive = "button, input, select, textarea, a";
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const region = event.target.closest("[data-vimlo-drag-region]");
    if (!region) return;
    const control = event.target.closest(interactive);
    if (control && region.contains(control)) return;
    event.preventDefault();
    windowOp(event.detail === 2 ? "internalToggleMaximize" : "startDragging").catch(() => {});
  });
})();
)JS";

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as an empty string matches at every position and the
// loop would not end.
void replace_all(std::string& text, std::string const& from, std::string const& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string bridge_script(std::string const& label, std::string const& asset_url_prefix)
{
    std::string script = script_body;
    // dump() adds the quotes and escapes, so the value lands in the script as a complete string
    // literal; text that is not UTF-8 makes it throw.
    replace_all(script, "ASSET_PREFIX", nlohmann::json(asset_url_prefix).dump());
    // Runs over the inserted prefix too, so the prefix must not contain "LABEL"; one made by
    // url_prefix() has only lowercase letters. A label of main turns `label: LABEL` into `label:
    // "main"`.
    replace_all(script, "LABEL", nlohmann::json(label).dump());
    return script;
}

} // namespace vimlo::shell
