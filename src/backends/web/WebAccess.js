// The page's side of the screen reader's mirror (WebAccess.h): one hidden element per
// accessible object, in a layer laid exactly over the canvas, each where its control
// is drawn, so that a reader's cursor and a touch explorer find it there. The canvas
// keeps the keyboard: it owns the layer and names the object at the keyboard as its
// active descendant. The layer takes no pointer input; a reader's click on an element
// asks the program for the control's default action, a reader's focus on one moves the
// form's focus there (and the keyboard back to the canvas).
mergeInto(LibraryManager.library, {
  $TkAccess__deps: ['$TkCanvas'],
  $TkAccess: {
    // ARIA roles by the program's role numbers (Accessible.h); a label is plain text.
    ROLES: ['', 'group', '', 'button', 'checkbox', 'textbox', 'textbox', 'group', 'img', 'menu', 'menuitem',
            'menuitemcheckbox', 'group', 'group'],
    LABEL: 2, MULTI_LINE: 6,
    // State bits, as Accessible.h numbers them.
    FOCUSABLE: 2, SELECTED: 4, CHECKED: 8, ENABLED: 16, READ_ONLY: 64, SHOWING: 256, SELECTABLE: 2048,
    CHECKABLE: 4096, EXPANDABLE: 8192, EXPANDED: 16384,
    // Id to {el, parent, gen, box: [left, top, width, height] in canvas pixels}.
    nodes: null,
    // While a tree arrives: each parent's last child placed so far.
    placed: null,
    placedGen: 0,
    installed: false,

    layer: function() { return document.getElementById('form1-access'); },

    // CSS pixels per canvas pixel, as the page shows the canvas now.
    scale: function() {
      var c = TkCanvas.canvas;
      if (!c || !c.width) return 1;
      return c.getBoundingClientRect().width / c.width;
    },

    set: function(el, name, value) {
      if (value === null) {
        if (el.hasAttribute(name)) el.removeAttribute(name);
      } else if (el.getAttribute(name) !== value) {
        el.setAttribute(name, value);
      }
    },

    // Lays the layer over the canvas, and every element where its control is drawn.
    fit: function() {
      var layer = TkAccess.layer(), c = TkCanvas.canvas;
      if (!layer || !c) return;
      var r = c.getBoundingClientRect();
      layer.style.left = (r.left + window.scrollX) + 'px';
      layer.style.top = (r.top + window.scrollY) + 'px';
      layer.style.width = r.width + 'px';
      layer.style.height = r.height + 'px';
      var k = TkAccess.scale();
      TkAccess.nodes.forEach(function(node) { TkAccess.place(node, k); });
    },

    // An element's box, relative to its parent's (elements nest as the objects do).
    place: function(node, k) {
      if (node.el === TkAccess.layer()) return;
      var parent = TkAccess.nodes.get(node.parent);
      var px = parent ? parent.box[0] : 0, py = parent ? parent.box[1] : 0;
      var s = node.el.style;
      s.left = ((node.box[0] - px) * k) + 'px';
      s.top = ((node.box[1] - py) * k) + 'px';
      s.width = (node.box[2] * k) + 'px';
      s.height = (node.box[3] * k) + 'px';
    },

    idOf: function(el) {
      while (el && el !== TkAccess.layer()) {
        if (el.dataset && el.dataset.tkId) return +el.dataset.tkId;
        el = el.parentNode;
      }
      return 0;
    },

    install: function() {
      var layer = TkAccess.layer();
      if (TkAccess.installed || !layer || !TkCanvas.canvas) return;
      TkAccess.installed = true;
      TkCanvas.onFit = TkAccess.fit;
      // A reader's click: the control's default action, as the program's next turn.
      TkCanvas.listen(layer, 'click', function(e) {
        var id = TkAccess.idOf(e.target);
        if (!id) return;
        e.preventDefault();
        Module['_tk_web_access_act'](id);
        TkCanvas.schedulePump();
      });
      // A reader put the focus on an element: the form's focus goes there, and the
      // keyboard back to the canvas, where typing has always gone.
      TkCanvas.listen(layer, 'focusin', function(e) {
        var id = TkAccess.idOf(e.target);
        if (id) {
          Module['_tk_web_access_focus'](id);
          TkCanvas.schedulePump();
        }
        TkCanvas.canvas.focus({preventScroll: true});
      });
      TkAccess.fit();
    },

    update: function(node, role, name, roleDescription, states, text) {
      var el = node.el, set = TkAccess.set;
      if (el !== TkAccess.layer()) {
        var aria = TkAccess.ROLES[role] || '';
        set(el, 'role', aria || null);
        if (role === TkAccess.LABEL) {
          set(el, 'aria-label', null);
          if (el.textContent !== name) el.textContent = name;
        } else {
          set(el, 'aria-label', name || null);
          // A field's text is its value; other elements hold only their children.
          if (aria === 'textbox' && el.textContent !== text) el.textContent = text;
        }
        set(el, 'aria-roledescription', roleDescription || null);
        set(el, 'aria-multiline', role === TkAccess.MULTI_LINE ? 'true' : null);
        set(el, 'aria-readonly', aria === 'textbox' && (states & TkAccess.READ_ONLY) ? 'true' : null);
        set(el, 'aria-disabled', (states & TkAccess.ENABLED) ? null : 'true');
        set(el, 'aria-checked', (states & (TkAccess.CHECKABLE | TkAccess.CHECKED)) || aria === 'checkbox'
                                  ? ((states & TkAccess.CHECKED) ? 'true' : 'false') : null);
        set(el, 'aria-selected', (states & TkAccess.SELECTABLE) ? ((states & TkAccess.SELECTED) ? 'true' : 'false') : null);
        set(el, 'aria-expanded', (states & TkAccess.EXPANDABLE) ? ((states & TkAccess.EXPANDED) ? 'true' : 'false') : null);
        set(el, 'tabindex', (states & TkAccess.FOCUSABLE) ? '-1' : null);
        var hidden = (states & TkAccess.SHOWING) === 0;
        if (el.hidden !== hidden) el.hidden = hidden;
      } else if (TkCanvas.canvas) {
        // The canvas is the form: it carries the form's name.
        set(TkCanvas.canvas, 'aria-label', name || TkCanvas.caption || null);
      }
    },
  },

  // The library's objects are written out as text: the maps are made as it loads.
  $TkAccess__postset: 'TkAccess.nodes = new Map(); TkAccess.placed = new Map();',

  tk_access_node__deps: ['$TkAccess'],
  tk_access_node: function(id, parentId, gen, role, name, roleDescription, states, left, top, width, height, text) {
    TkAccess.install();
    var layer = TkAccess.layer();
    if (!layer) return;
    var node = TkAccess.nodes.get(id);
    if (!node) {
      if (!gen) return;  // an update of something the page was never shown
      var el = parentId ? document.createElement('div') : layer;
      if (el !== layer) {
        el.id = 'tk-a' + id;
        el.dataset.tkId = id;
      }
      node = {el: el, parent: parentId, gen: gen, box: [0, 0, 0, 0]};
      TkAccess.nodes.set(id, node);
    }
    TkAccess.update(node, role, UTF8ToString(name), UTF8ToString(roleDescription), states >>> 0, UTF8ToString(text));
    node.box = [left, top, width, height];
    if (gen) {
      node.gen = gen;
      node.parent = parentId;
      if (TkAccess.placedGen !== gen) {
        TkAccess.placedGen = gen;
        TkAccess.placed.clear();
      }
      var parent = parentId ? TkAccess.nodes.get(parentId) : null;
      if (parent) {
        // Moved only where its place among its siblings changed.
        var before = TkAccess.placed.get(parentId);
        var want = before ? before.nextSibling : parent.el.firstChild;
        if (want !== node.el) parent.el.insertBefore(node.el, want);
        TkAccess.placed.set(parentId, node.el);
      }
    }
    TkAccess.place(node, TkAccess.scale());
  },

  tk_access_bounds__deps: ['$TkAccess'],
  tk_access_bounds: function(id, left, top, width, height) {
    var node = TkAccess.nodes.get(id);
    if (!node) return;
    node.box = [left, top, width, height];
    // Its children's boxes are relative to its own.
    var k = TkAccess.scale();
    TkAccess.place(node, k);
    TkAccess.nodes.forEach(function(child) { if (child.parent === id) TkAccess.place(child, k); });
  },

  // The elements the last tree did not hold.
  tk_access_prune__deps: ['$TkAccess'],
  tk_access_prune: function(gen) {
    var layer = TkAccess.layer();
    TkAccess.nodes.forEach(function(node, id) {
      if (node.gen === gen) return;
      if (node.el !== layer && node.el.parentNode) node.el.parentNode.removeChild(node.el);
      TkAccess.nodes.delete(id);
    });
  },

  tk_access_remove__deps: ['$TkAccess'],
  tk_access_remove: function(id) {
    var node = TkAccess.nodes.get(id);
    if (!node) return;
    if (node.el !== TkAccess.layer() && node.el.parentNode) node.el.parentNode.removeChild(node.el);
    TkAccess.nodes.delete(id);
  },

  tk_access_focus__deps: ['$TkAccess'],
  tk_access_focus: function(id) {
    if (!TkCanvas.canvas) return;
    var node = id ? TkAccess.nodes.get(id) : null;
    TkAccess.set(TkCanvas.canvas, 'aria-activedescendant', node && node.el.id ? node.el.id : null);
  },

  // Said once: the same words again are told apart by a trailing space a reader skips.
  tk_access_announce: function(text) {
    var region = document.getElementById('form1-said');
    if (!region) return;
    var said = UTF8ToString(text);
    region.textContent = region.textContent === said ? said + '\u00a0' : said;
  },

  tk_access_clear__deps: ['$TkAccess'],
  tk_access_clear: function() {
    var layer = TkAccess.layer();
    TkAccess.nodes.clear();
    if (layer) layer.textContent = '';
    if (TkCanvas.canvas) TkCanvas.canvas.removeAttribute('aria-activedescendant');
  },
});
