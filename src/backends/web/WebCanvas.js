// The page's side of the browser backend: the canvas, its input and its cursor.
// Input is queued into the program and one pump is scheduled; the pump runs after the
// events already waiting, so a burst of moves is painted once. Nothing runs while the
// user does nothing: no timers, no animation frames.
mergeInto(LibraryManager.library, {
  $TkCanvas: {
    // Input kinds, as the program's tk_web_input numbers them.
    MOVE: 0, DOWN: 1, UP: 2, KEY_DOWN: 3, KEY_UP: 4, CHAR: 5, FOCUS_LOST: 6, POINTER_CANCEL: 7,
    // A finger's events, as tk_web_touch numbers them.
    FINGER_DOWN: 0, FINGER_MOVE: 1, FINGER_UP: 2, FINGER_CANCEL: 3,
    // Pointer kinds, as tk_web_input takes them.
    POINTER_MOUSE: 0, POINTER_PEN: 2,
    caption: '',
    longPressTimer: 0,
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

    // The program draws at the device pixel ratio, so one backing-store pixel is one
    // device pixel: the CSS size is the backing store over the ratio. A page narrower
    // than that (a phone) shows the form scaled down to its width, never up; the
    // program is told how many surface pixels a CSS pixel covers, so that what is sized
    // for a finger is sized in what the finger sees.
    fit: function() {
      var c = TkCanvas.canvas;
      var ratio = window.devicePixelRatio || 1;
      var width = TkCanvas.width / ratio, height = TkCanvas.height / ratio;
      var margin = c.getBoundingClientRect().left + window.scrollX;
      var room = document.documentElement.clientWidth - 2 * Math.max(0, margin);
      if (room > 0 && width > room) {
        height = height * room / width;
        width = room;
      }
      c.style.width = width + 'px';
      c.style.height = height + 'px';
      Module['_tk_web_scale'](Math.round(1000 * TkCanvas.width / width));
      if (TkCanvas.onFit) TkCanvas.onFit();
    },

    // Runs after each fit: the screen reader's mirror follows the canvas (WebAccess.js).
    onFit: null,

    // The program draws at the ratio it was last told (it reads the first itself).
    ratio: 0,

    // A new ratio goes to the program, which redraws at it at once and reopens the
    // canvas at its new size: fitted before that, the old backing store would show for a
    // moment at the new ratio's CSS size. A ratio beyond the program's range keeps the
    // backing store and only fits it again. Zooming changes the page's width as well,
    // so a resize looks here too: some browsers tell a zoom only that way.
    follow: function() {
      var ratio = window.devicePixelRatio || 1;
      if (ratio !== TkCanvas.ratio) {
        TkCanvas.ratio = ratio;
        Module['_tk_web_pixel_ratio'](Math.round(1000 * ratio));
        Module['_tk_web_pump']();
      }
      TkCanvas.fit();
    },

    // Watches for the next change of ratio (zoom, another screen).
    watchFit: function() {
      var ratio = window.devicePixelRatio || 1;
      matchMedia('(resolution: ' + ratio + 'dppx)').addEventListener('change', function() {
        TkCanvas.follow();
        TkCanvas.watchFit();
      }, {once: true});
    },

    schedulePump: function() {
      if (TkCanvas.pumpScheduled) return;
      TkCanvas.pumpScheduled = true;
      TkCanvas.channel.port2.postMessage(0);
    },

    post: function(kind, x, y, button, code, ch, modifiers, pointer) {
      Module['_tk_web_input'](kind, x, y, button, code, ch, modifiers, pointer || 0);
      TkCanvas.schedulePump();
    },

    // A finger: the program makes the gestures (a long press, a second finger) of it,
    // and says when a finger held still becomes a long press.
    finger: function(kind, e) {
      var p = TkCanvas.point(e);
      Module['_tk_web_touch'](kind, e.pointerId, p[0], p[1]);
      TkCanvas.awaitLongPress();
      TkCanvas.schedulePump();
    },

    awaitLongPress: function() {
      clearTimeout(TkCanvas.longPressTimer);
      TkCanvas.longPressTimer = 0;
      var wait = Module['_tk_web_touch_wait']();
      if (wait < 0) return;
      TkCanvas.longPressTimer = setTimeout(function() {
        TkCanvas.longPressTimer = 0;
        Module['_tk_web_touch_tick']();
        TkCanvas.awaitLongPress();
        TkCanvas.schedulePump();
      }, wait + 1);
    },

    // Tab past the form's last stop: the page's next element (Shift+Tab: its previous
    // one) takes the focus, as the keyboard expects of any element of a page.
    focusLeave: function(backward) {
      var c = TkCanvas.canvas;
      var all = Array.prototype.filter.call(
        document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]'),
        function(el) {
          return el === c || (el.tabIndex >= 0 && !el.disabled && el.getClientRects().length > 0);
        });
      var at = all.indexOf(c);
      var next = at < 0 ? null : all[backward ? at - 1 : at + 1];
      if (next) next.focus();
      else c.blur();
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
      // A pen is a mouse: its tip the left button, its barrel button the right.
      var kind = e.pointerType === 'pen' ? TkCanvas.POINTER_PEN : TkCanvas.POINTER_MOUSE;
      if (!TkCanvas.last || TkCanvas.last[0] !== p[0] || TkCanvas.last[1] !== p[1]) {
        TkCanvas.post(TkCanvas.MOVE, p[0], p[1], 0, 0, 0, m, kind);
        TkCanvas.last = p;
      }
      // Page button bits (1 left, 2 right, 4 middle) to the program's buttons.
      var bits = [[1, 0], [2, 1], [4, 2]];
      for (var i = 0; i < bits.length; ++i) {
        var was = (TkCanvas.buttons & bits[i][0]) !== 0, is = (e.buttons & bits[i][0]) !== 0;
        if (was !== is) TkCanvas.post(is ? TkCanvas.DOWN : TkCanvas.UP, p[0], p[1], bits[i][1], 0, 0, m, kind);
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
        if (e.pointerType === 'touch') TkCanvas.finger(TkCanvas.FINGER_DOWN, e);
        else TkCanvas.pointer(e);
        // The drag goes on outside the canvas, and its release comes back here. A
        // pointer the page no longer knows (already released) cannot be captured.
        try {
          c.setPointerCapture(e.pointerId);
        } catch (error) {
          console.warn('no pointer capture: ' + error);
        }
      });
      // Only the last move of each frame comes here (the browser's coalesced ones are
      // left unread), and the program's queue keeps only the last of those waiting.
      TkCanvas.listen(c, 'pointermove', function(e) {
        if (e.pointerType === 'touch') TkCanvas.finger(TkCanvas.FINGER_MOVE, e);
        else TkCanvas.pointer(e);
      });
      TkCanvas.listen(c, 'pointerup', function(e) {
        if (e.pointerType === 'touch') TkCanvas.finger(TkCanvas.FINGER_UP, e);
        else TkCanvas.pointer(e);
      });
      TkCanvas.listen(c, 'pointercancel', function(e) {
        // The page or the system took the pointer (a palm, a gesture of its own): what
        // was held is cancelled as Escape cancels it, never dropped where it is.
        if (e.pointerType === 'touch') {
          TkCanvas.finger(TkCanvas.FINGER_CANCEL, e);
          return;
        }
        if (TkCanvas.buttons === 0) return;
        TkCanvas.buttons = 0;
        TkCanvas.post(TkCanvas.KEY_DOWN, 0, 0, 0, 27, 0, 0);
        TkCanvas.post(TkCanvas.KEY_UP, 0, 0, 0, 27, 0, 0);
        TkCanvas.post(TkCanvas.POINTER_CANCEL, 0, 0, 0, 0, 0, 0);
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
      TkCanvas.listen(c, 'blur', function(e) {
        // A screen reader's focus on the form's mirror comes straight back here: the
        // form keeps its keys and buttons.
        var to = e.relatedTarget, layer = document.getElementById('form1-access');
        if (to && layer && layer.contains(to)) return;
        TkCanvas.post(TkCanvas.FOCUS_LOST, 0, 0, 0, 0, 0, 0);
      });
      TkCanvas.ratio = window.devicePixelRatio || 1;
      TkCanvas.listen(window, 'resize', TkCanvas.follow);
      TkCanvas.watchFit();
    },
  },

  $TkCanvas__postset: 'TkCanvas.prepare();',

  tk_canvas_open__deps: ['$TkCanvas'],
  tk_canvas_open: function(caption, width, height) {
    var c = document.getElementById('form1');
    // The page's title says what the page is for; the caption names the form.
    TkCanvas.caption = UTF8ToString(caption);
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
    TkCanvas.caption = UTF8ToString(caption);
  },

  tk_page_focus_leave__deps: ['$TkCanvas'],
  tk_page_focus_leave: function(backward) {
    TkCanvas.focusLeave(backward !== 0);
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

  // A pump once the browser has shown what was put: the animation frame's callbacks
  // run before its paint, and a message posted from them after it. Until then the
  // input that comes waits for that pump, and the tests' settling with it.
  tk_page_pump_after_frame__deps: ['$TkCanvas'],
  tk_page_pump_after_frame: function() {
    if (TkCanvas.pumpScheduled || !TkCanvas.channel) return;
    TkCanvas.pumpScheduled = true;
    requestAnimationFrame(function() { TkCanvas.channel.port2.postMessage(0); });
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
  // The kept arrangement is read before the first frame: the browser's own encoder
  // copies it into the program's memory, where a script loop over its characters took
  // milliseconds. A string holds at most three UTF-8 bytes a UTF-16 unit; a lone
  // surrogate (storage edited by hand) becomes U+FFFD.
  tk_storage_get__deps: ['malloc'],
  tk_storage_get: function(key, status) {
    var value;
    try {
      value = window.localStorage.getItem(UTF8ToString(key));
    } catch (refused) {
      HEAP32[status >> 2] = 2;
      return 0;
    }
    HEAP32[status >> 2] = value === null ? 1 : 0;
    if (value === null) return 0;
    var room = value.length * 3 + 1;
    var out = _malloc(room);
    if (!out) return 0;
    // Taken after the allocation, which may have grown the memory.
    var written = new TextEncoder().encodeInto(value, HEAPU8.subarray(out, out + room - 1)).written;
    HEAPU8[out + written] = 0;
    return out;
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

  tk_page_mark: function(name) {
    performance.mark(UTF8ToString(name));
  },

  // The page being left (a reload, another address, the tab closed): the program's
  // last chance to keep anything.
  tk_page_on_hide: function() {
    window.addEventListener('pagehide', function() { Module._tk_web_pagehide(); });
  },

  tk_canvas_ended__deps: ['$TkCanvas'],
  tk_canvas_ended: function() {
    clearTimeout(TkCanvas.longPressTimer);
    TkCanvas.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
    TkCanvas.listeners = [];
    var c = TkCanvas.canvas;
    if (c) {
      c.style.cursor = 'default';
      c.hidden = true;
    }
    var status = document.getElementById('status');
    if (status) status.textContent = (TkCanvas.caption || 'The program') + ' has ended. Reload the page to start it again.';
    document.body.dataset.ended = 'true';
  },
});
