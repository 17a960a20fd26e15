// Runs inside the program's script before anything else: helpers that the SDL2 of Debian's source
// package expects from a newer emscripten runtime than Debian's.

// Browsers start an audio context suspended until the player touches the page; resume it on the
// first touch, click or key (the page's own first-touch handler does the same for later contexts).
function autoResumeAudioContext(ctx, elements) {
  if (!elements) elements = [document, document.getElementById("canvas")];
  ["keydown", "mousedown", "touchstart", "touchend"].forEach(function (event) {
    elements.forEach(function (element) {
      if (!element) return;
      element.addEventListener(event, function () {
        if (ctx.state === "suspended" && !document.hidden) ctx.resume();
      }, { once: true });
    });
  });
}

// Calls a function of the program's table by its index (SDL's audio callback goes through it).
function dynCall(sig, ptr, args) {
  const fn = getWasmTableEntry(ptr);
  return args && args.length ? fn.apply(null, args) : fn();
}
