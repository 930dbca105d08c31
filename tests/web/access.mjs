// What a screen reader finds of the form in the page, read as a reader reads it: the
// browser's accessibility tree through the DevTools protocol (Accessibility.getFullAXTree).
// Form1's controls with their roles and names under the labelled canvas; Tab moving the
// canvas's active descendant; the editor's words in the polite live region, once per
// step; each mirrored element over its control as drawn (also on a phone-sized page
// where the canvas is scaled down); a reader's click on a mirrored check item toggling
// it; a reader's focus moving the form's; no change to the mirror while a drag moves;
// a reader's press of Quit ending the program and taking the mirror away.
//   checkAccess({browser, url, check, settle}) runs the checks on pages of its own.

const W = 788;
const BUTTON1 = [216, 24, 89, 33];

async function open(browser, url, settle, viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  await page.goto(url + '?reset-layout', {waitUntil: 'load'});
  await page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
  await settle(page);
  return page;
}

// The tree as the reader has it: nodes by id, with what a reader hears of each.
async function readTree(page) {
  const cdp = await page.createCDPSession();
  const {nodes} = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const byDom = new Map(), out = [];
  for (const n of nodes) {
    const props = {};
    for (const p of n.properties || []) props[p.name] = p.value;
    const node = {role: n.role && n.role.value, name: (n.name && n.name.value) || '', props, ignored: n.ignored,
                  dom: n.backendDOMNodeId};
    if (n.backendDOMNodeId) byDom.set(n.backendDOMNodeId, node);
    out.push(node);
  }
  const canvas = out.find(n => n.role === 'application' && !n.ignored);
  const active = canvas && canvas.props.activedescendant && canvas.props.activedescendant.relatedNodes[0];
  return {nodes: out, canvas, active: active ? byDom.get(active.backendDOMNodeId) : null};
}

// The page's element for a control, by its accessible name, as CSS pixels on the page.
const boxOf = (page, name) => page.evaluate(n => {
  const el = [...document.querySelectorAll('#form1-access [aria-label], #form1-access div')]
    .find(e => (e.getAttribute('aria-label') || e.textContent) === n);
  if (!el) return null;
  const r = el.getBoundingClientRect(), c = document.getElementById('form1').getBoundingClientRect();
  return {box: [r.left, r.top, r.width, r.height], canvas: [c.left, c.top, c.width, c.height]};
}, name);

// Whether a box lies over the logical rectangle R of a canvas W logical pixels wide.
function over(found, r) {
  if (!found) return false;
  const k = found.canvas[2] / W, want = [found.canvas[0] + r[0] * k, found.canvas[1] + r[1] * k, r[2] * k, r[3] * k];
  return found.box.every((v, i) => Math.abs(v - want[i]) <= 0.5);
}

const said = page => page.evaluate(() => document.getElementById('form1-said').textContent.trim());

export async function checkAccess({browser, url, check, settle}) {
  const page = await open(browser, url, settle);
  const at = await page.evaluate(() => {
    const r = document.getElementById('form1').getBoundingClientRect();
    return [r.left, r.top];
  });
  const click = async (x, y, button = 'left') => {
    await page.mouse.click(at[0] + x, at[1] + y, {button});
    await settle(page);
  };

  let tree = await readTree(page);
  check(tree.canvas && tree.canvas.name === 'Form1', 'the canvas is in the tree as the application Form1',
        tree.canvas && tree.canvas.role + ' ' + tree.canvas.name);
  const want = [['button', 'Button1'], ['button', 'Front'], ['button', 'Back'], ['button', 'Lock'], ['button', 'Quit'],
                ['textbox', 'Memo1'], ['textbox', 'Edit1'], ['image', 'Shape1'], ['StaticText', 'Label1'],
                ['group', 'Panel1']];
  const missing = want.filter(([role, name]) => !tree.nodes.some(n => !n.ignored && n.role === role && n.name === name));
  check(missing.length === 0, "Form1's controls are in the page's accessibility tree with their roles and names",
        'missing: ' + JSON.stringify(missing));
  const status = tree.nodes.find(n => n.role === 'status');
  check(status && status.props.live && status.props.live.value === 'polite', 'the announcements go to a polite live region');

  // Tab in the canvas: the keyboard stays there, the reader's focus moves control to control.
  await page.focus('#form1');
  const stops = [];
  for (let i = 0; i < 2; ++i) {
    await page.keyboard.press('Tab');
    await settle(page);
    tree = await readTree(page);
    stops.push(tree.active ? tree.active.role + ' ' + tree.active.name : 'none');
  }
  const keys = await page.evaluate(() => document.activeElement.id);
  check(stops.join(', ') === 'button Front, button Back' && keys === 'form1',
        "Tab in the canvas moves the reader's focus (the canvas's active descendant) and keeps the keys on the canvas",
        stops.join(', ') + '; keys at ' + keys);

  check(over(await boxOf(page, 'Button1'), BUTTON1), "the mirror's Button1 lies over Button1 as drawn",
        JSON.stringify(await boxOf(page, 'Button1')));

  // Picking and nudging: the words, once each, and the mirror follows the step.
  await click(260, 40);
  check(await said(page) === 'Button1, selected, left 216, top 24, width 89, height 33',
        'picking Button1 says so with its bounds', await said(page));
  await page.evaluate(() => {
    window.tkSaidChanges = 0;
    new MutationObserver(list => { window.tkSaidChanges += list.length; })
      .observe(document.getElementById('form1-said'), {subtree: true, childList: true, characterData: true});
  });
  await page.keyboard.down('Control');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.up('Control');
  await settle(page);
  const saidChanges = await page.evaluate(() => window.tkSaidChanges);
  check(await said(page) === 'Button1, left 217, top 24, width 89, height 33' && saidChanges === 1,
        'Control+Right says the new bounds, once', `"${await said(page)}", ${saidChanges} changes of the region`);
  check(over(await boxOf(page, 'Button1'), [217, 24, 89, 33]), "the mirror's Button1 moved with it",
        JSON.stringify(await boxOf(page, 'Button1')));

  // A drag changes nothing in the mirror until it ends; then the element is at the new place.
  await page.evaluate(() => {
    window.tkMirrorChanges = 0;
    window.tkMirrorWatch = new MutationObserver(list => { window.tkMirrorChanges += list.length; });
    window.tkMirrorWatch.observe(document.getElementById('form1-access'),
                                 {subtree: true, childList: true, attributes: true, characterData: true});
  });
  await page.mouse.move(at[0] + 260, at[1] + 40);
  await page.mouse.down();
  for (let i = 1; i <= 8; ++i) {
    await page.mouse.move(at[0] + 260 + 5 * i, at[1] + 40 + 2 * i);
    await settle(page);
  }
  const during = await page.evaluate(() => window.tkMirrorChanges);
  await page.mouse.up();
  await settle(page);
  const after = await page.evaluate(() => window.tkMirrorChanges);
  const dragged = await said(page);
  const m = /left (\d+), top (\d+)/.exec(dragged);
  check(during === 0 && after > 0 && m && over(await boxOf(page, 'Button1'), [+m[1], +m[2], 89, 33]),
        'a drag leaves the mirror alone while it moves, and moves Button1 there once it ends',
        `${during} changes while moving, ${after} after; said "${dragged}"`);

  // A reader's click on a check item of the handle's menu toggles it (the menus close, as
  // a click on the item closes them).
  const snap = () => page.evaluate(() => {
    const el = [...document.querySelectorAll('#form1-access [role=menuitemcheckbox]')]
      .find(e => e.getAttribute('aria-label') === 'Snap to controls');
    return el ? el.getAttribute('aria-checked') : null;
  });
  const dragX = m ? +m[1] + 40 : 260, dragY = m ? +m[2] + 16 : 40;
  await click(dragX, dragY, 'right');
  const before = await snap();
  await page.evaluate(() => [...document.querySelectorAll('#form1-access [role=menuitemcheckbox]')]
    .find(e => e.getAttribute('aria-label') === 'Snap to controls').click());
  await settle(page);
  const closed = await page.evaluate(() => document.querySelectorAll('#form1-access [role=menu]').length);
  await click(dragX, dragY, 'right');
  const toggled = await snap();
  check(before === 'false' && toggled === 'true' && closed === 0,
        "a reader's click on the menu's Snap to controls check item toggles it and closes the menu",
        `${before} -> ${toggled}, ${closed} menus left open`);
  await page.keyboard.press('Escape');
  await settle(page);

  // A reader's focus on a mirrored field moves the form's focus there; the keys stay on the canvas.
  await page.evaluate(() => document.querySelector('#form1-access [aria-label=Edit1]').focus());
  await settle(page);
  tree = await readTree(page);
  const focusAt = await page.evaluate(() => document.activeElement.id);
  check(tree.active && tree.active.name === 'Edit1' && focusAt === 'form1',
        "a reader's focus on the mirrored Edit1 moves the form's focus there and the keys back to the canvas",
        (tree.active ? tree.active.name : 'none') + '; keys at ' + focusAt);

  // A reader's press of Quit ends the program as a click does; the mirror goes with it.
  await page.evaluate(() => document.querySelector('#form1-access [aria-label=Quit]').click());
  await page.waitForFunction(() => document.body.dataset.ended === 'true', {timeout: 5000}).catch(() => {});
  const ended = await page.evaluate(() => [document.body.dataset.ended, document.getElementById('form1-access').children.length,
                                          document.getElementById('form1').hasAttribute('aria-activedescendant')]);
  check(ended[0] === 'true' && ended[1] === 0 && !ended[2],
        "a reader's press of the mirrored Quit ends the program, and the mirror is taken away", JSON.stringify(ended));
  await page.close();

  // The phone-sized page shows the canvas scaled down: the mirror scales with it.
  const phone = await open(browser, url, settle,
                           {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  const small = await boxOf(phone, 'Button1');
  check(small && small.canvas[2] < W && over(small, BUTTON1),
        "on a phone-sized page the mirror's Button1 lies over Button1 as drawn, scaled down", JSON.stringify(small));
  await phone.close();

  // The first frame goes to the screen before the mirror is built: at the first
  // animation frame after the first upload (the one that shows it) the mirror is still
  // empty, and once the page has settled it is there.
  const first = await browser.newPage();
  await first.evaluateOnNewDocument(() => {
    const watch = () => {
      const layer = document.getElementById('form1-access');
      if (window.tkFirstFrame && layer) window.tkMirrorWhenShown = layer.childElementCount;
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await first.goto(url + '?reset-layout', {waitUntil: 'load'});
  await first.waitForFunction(() => window.tkMirrorWhenShown !== undefined, {timeout: 15000});
  await settle(first);
  const mirrored = await first.evaluate(() => [window.tkMirrorWhenShown,
                                               !!document.querySelector('#form1-access [aria-label=Button1]')]);
  check(mirrored[0] === 0 && mirrored[1],
        'the first frame is shown before the mirror is built, which follows at the next pump',
        `${mirrored[0]} mirrored elements when shown; Button1 mirrored after settling: ${mirrored[1]}`);
  await first.close();
}
