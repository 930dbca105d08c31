// The page's side of the browser backend: the canvas, its input and its cursor.
// Input is queued into the program and one pump is scheduled; the pump runs after the
// events already waiting, so a burst of moves is painted once. Nothing runs while the
// user does nothing: no timers, no animation frames.
mergeInto(LibraryManager.library, {
  $TkCanvas: {
    // Input kinds, as the program's tk_web_input numbers them.
    MOVE: 0, DOWN: 1, UP: 2, KEY_DOWN: 3, KEY_UP: 4, CHAR: 5, FOCUS_LOST: 6,
    canvas: null,
    context: null,
    width: 0,
    height: 0,
    pumpScheduled: false,
    channel: null,
    buttons: 0,
    last: null,
    listeners: [],
    dragCursorUrl: '',

    // A whole number of device pixels per surface pixel: crisp at any ratio.
    fit: function() {
      var c = TkCanvas.canvas;
      var ratio = window.devicePixelRatio || 1;
      var whole = Math.max(1, Math.floor(ratio));
      c.style.width = (TkCanvas.width * whole / ratio) + 'px';
      c.style.height = (TkCanvas.height * whole / ratio) + 'px';
      // Watch for the next change of ratio (zoom, another screen).
      matchMedia('(resolution: ' + ratio + 'dppx)').addEventListener('change', TkCanvas.fit, {once: true});
    },

    schedulePump: function() {
      if (TkCanvas.pumpScheduled) return;
      TkCanvas.pumpScheduled = true;
      TkCanvas.channel.port2.postMessage(0);
    },

    post: function(kind, x, y, button, code, ch, modifiers) {
      Module['_tk_web_input'](kind, x, y, button, code, ch, modifiers);
      TkCanvas.schedulePump();
    },

    modifiers: function(e) {
      return (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
    },

    point: function(e) {
      var r = TkCanvas.canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * TkCanvas.width / r.width),
              Math.floor((e.clientY - r.top) * TkCanvas.height / r.height)];
    },

    // One pointer event: the move (if the point changed), then every button that went
    // down or up, as the page reports only the first press and last release itself.
    pointer: function(e) {
      var p = TkCanvas.point(e), m = TkCanvas.modifiers(e);
      if (!TkCanvas.last || TkCanvas.last[0] !== p[0] || TkCanvas.last[1] !== p[1]) {
        TkCanvas.post(TkCanvas.MOVE, p[0], p[1], 0, 0, 0, m);
        TkCanvas.last = p;
      }
      // Page button bits (1 left, 2 right, 4 middle) to the program's buttons.
      var bits = [[1, 0], [2, 1], [4, 2]];
      for (var i = 0; i < bits.length; ++i) {
        var was = (TkCanvas.buttons & bits[i][0]) !== 0, is = (e.buttons & bits[i][0]) !== 0;
        if (was !== is) TkCanvas.post(is ? TkCanvas.DOWN : TkCanvas.UP, p[0], p[1], bits[i][1], 0, 0, m);
      }
      TkCanvas.buttons = e.buttons;
    },

    // Runs as the script loads, long before the program: making the context and its
    // bitmap takes milliseconds that would otherwise hold up the first frame.
    prepare: function() {
      var c = document.getElementById('form1');
      if (!c) return;
      var g = c.getContext('2d', {alpha: false});
      g.fillStyle = '#f0f0f0';
      g.fillRect(0, 0, c.width, c.height);
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      TkCanvas.listeners.push([target, type, handler]);
    },

    install: function() {
      var c = TkCanvas.canvas;
      // For tests and figures: whether input waits for its pump.
      window.tkBusy = function() { return TkCanvas.pumpScheduled; };
      TkCanvas.channel = new MessageChannel();
      TkCanvas.channel.port1.onmessage = function() {
        TkCanvas.pumpScheduled = false;
        var start = performance.now();
        Module['_tk_web_pump']();
        // For the figures: what handling the last burst of input took.
        window.tkPumpMs = performance.now() - start;
      };
      TkCanvas.listen(c, 'pointerdown', function(e) {
        e.preventDefault();
        c.focus({preventScroll: true});
        TkCanvas.pointer(e);
        // The drag goes on outside the canvas, and its release comes back here. A
        // pointer the page no longer knows (already released) cannot be captured.
        try {
          c.setPointerCapture(e.pointerId);
        } catch (error) {
          console.warn('no pointer capture: ' + error);
        }
      });
      TkCanvas.listen(c, 'pointermove', TkCanvas.pointer);
      TkCanvas.listen(c, 'pointerup', TkCanvas.pointer);
      TkCanvas.listen(c, 'pointercancel', function(e) {
        // The page took the pointer (a touch turned into a scroll): release what was held.
        TkCanvas.pointer({clientX: e.clientX, clientY: e.clientY, buttons: 0, type: e.type,
                          shiftKey: e.shiftKey, altKey: e.altKey, ctrlKey: e.ctrlKey});
      });
      // The form's own popup menu answers the right button, not the browser's.
      TkCanvas.listen(c, 'contextmenu', function(e) { e.preventDefault(); });
      TkCanvas.listen(c, 'keydown', function(e) {
        var m = TkCanvas.modifiers(e);
        TkCanvas.post(TkCanvas.KEY_DOWN, 0, 0, 0, e.keyCode, 0, m);
        var typed = e.key.length > 0 && e.key.codePointAt(0) >= 0x20 &&
                    e.key.length === String.fromCodePoint(e.key.codePointAt(0)).length;
        if (typed && !e.ctrlKey && !e.metaKey && !e.altKey) TkCanvas.post(TkCanvas.CHAR, 0, 0, 0, 0, e.key.codePointAt(0), m);
        // Arrows, Tab, Space and typing are the form's; the browser's own shortcuts stay.
        if (!e.metaKey && (!e.ctrlKey || (e.keyCode >= 33 && e.keyCode <= 40))) e.preventDefault();
      });
      TkCanvas.listen(c, 'keyup', function(e) {
        TkCanvas.post(TkCanvas.KEY_UP, 0, 0, 0, e.keyCode, 0, TkCanvas.modifiers(e));
      });
      TkCanvas.listen(c, 'blur', function() { TkCanvas.post(TkCanvas.FOCUS_LOST, 0, 0, 0, 0, 0, 0); });
    },
  },

  $TkCanvas__postset: 'TkCanvas.prepare();',

  tk_canvas_open__deps: ['$TkCanvas'],
  tk_canvas_open: function(caption, width, height) {
    var c = document.getElementById('form1');
    document.title = UTF8ToString(caption);
    var first = !TkCanvas.canvas;
    TkCanvas.canvas = c;
    TkCanvas.width = width;
    TkCanvas.height = height;
    // Setting a size, even the same one, throws the bitmap away; the page's canvas
    // already has the form's size, and its bitmap was made while the code compiled.
    if (c.width !== width) c.width = width;
    if (c.height !== height) c.height = height;
    c.style.imageRendering = 'pixelated';
    c.style.touchAction = 'none';
    c.tabIndex = 0;
    TkCanvas.context = c.getContext('2d', {alpha: false});
    TkCanvas.fit();
    if (first) TkCanvas.install();
  },

  tk_canvas_caption__deps: ['$TkCanvas'],
  tk_canvas_caption: function(caption) {
    document.title = UTF8ToString(caption);
  },

  tk_canvas_put__deps: ['$TkCanvas'],
  tk_canvas_put: function(rgba, left, top, width, height) {
    if (!TkCanvas.context) return;  // before the form is shown
    // A view of the program's memory: the bytes are copied by putImageData itself.
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    TkCanvas.context.putImageData(new ImageData(bytes, width, height), left, top);
    // For tests and figures: when the first frame arrived, and how many uploads since.
    if (!window.tkFirstFrame) window.tkFirstFrame = performance.now();
    window.tkFrames = (window.tkFrames || 0) + 1;
  },

  tk_canvas_drag_cursor__deps: ['$TkCanvas'],
  tk_canvas_drag_cursor: function(rgba, width, height) {
    var picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    var g = picture.getContext('2d');
    var image = g.createImageData(width, height);
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    g.putImageData(image, 0, 0);
    TkCanvas.dragCursorUrl = 'url(' + picture.toDataURL('image/png') + ') 0 0, default';
  },

  tk_canvas_cursor__deps: ['$TkCanvas'],
  tk_canvas_cursor: function(css) {
    if (!TkCanvas.canvas) return;  // before the form is shown
    var name = UTF8ToString(css);
    TkCanvas.canvas.style.cursor = name === 'drag' ? TkCanvas.dragCursorUrl : name;
  },

  tk_page_status: function(message) {
    document.getElementById('status').textContent = UTF8ToString(message);
  },

  // The page's storage. Private modes and full quotas refuse it by throwing; the
  // program is told and runs on without it. Status: 0 found, 1 missing, 2 refused.
  tk_storage_get__deps: ['$stringToNewUTF8'],
  tk_storage_get: function(key, status) {
    try {
      var value = window.localStorage.getItem(UTF8ToString(key));
      HEAP32[status >> 2] = value === null ? 1 : 0;
      return value === null ? 0 : stringToNewUTF8(value);
    } catch (refused) {
      HEAP32[status >> 2] = 2;
      return 0;
    }
  },

  tk_storage_set: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (refused) {
      return 0;
    }
  },

  tk_storage_remove: function(key) {
    try {
      window.localStorage.removeItem(UTF8ToString(key));
      return 1;
    } catch (refused) {
      return 0;
    }
  },

  tk_page_has_option: function(name) {
    try {
      return new URLSearchParams(window.location.search).has(UTF8ToString(name)) ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },

  // The page being left (a reload, another address, the tab closed): the program's
  // last chance to keep anything.
  tk_page_on_hide: function() {
    window.addEventListener('pagehide', function() { Module._tk_web_pagehide(); });
  },

  tk_canvas_ended__deps: ['$TkCanvas'],
  tk_canvas_ended: function() {
    TkCanvas.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
    TkCanvas.listeners = [];
    var c = TkCanvas.canvas;
    if (c) {
      c.style.cursor = 'default';
      c.hidden = true;
    }
    var status = document.getElementById('status');
    if (status) status.textContent = document.title + ' has ended. Reload the page to start it again.';
    document.body.dataset.ended = 'true';
  },
});
