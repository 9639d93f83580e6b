// The touch controls. A finger that goes down on the direction pad steers: it holds the arrow
// of its direction from the pad's centre (on a diagonal, the two arrows beside it), for as long
// as it stays down and wherever it slides. A finger that goes down anywhere else on the stage
// holds Enter until it lifts, and never steers, so a tap that starts a game cannot also turn the
// bird. Each finger holds its own keys: two fingers hold two arrows.
'use strict';

(() => {
  // The game's touch keys (web_input.h).
  const LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8, ENTER = 16;
  // Eight directions, from the right going clockwise on the screen (y grows downwards).
  const SECTORS = [RIGHT, RIGHT | DOWN, DOWN, DOWN | LEFT, LEFT, LEFT | UP, UP, UP | RIGHT];
  // The middle of the pad, where a resting thumb holds nothing, as a share of its radius.
  const REST = 0.2;

  const body = document.body;
  const stage = document.getElementById('stage');
  const dpad = document.getElementById('dpad');
  const arrowsOf = {};
  for (const arrow of dpad.querySelectorAll('.arrow'))
    arrowsOf[{ left: LEFT, right: RIGHT, up: UP, down: DOWN }[arrow.dataset.key]] = arrow;
  const fingers = new Map();  // pointerId: { steers, keys }
  let sent = 0;

  if (matchMedia('(pointer: coarse)').matches) body.classList.add('touch');

  function padKeys(x, y) {
    const box = dpad.getBoundingClientRect();
    const radius = box.width / 2;
    const dx = x - (box.left + radius), dy = y - (box.top + radius);
    if (Math.hypot(dx, dy) < REST * radius) return 0;
    const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));
    return SECTORS[(sector + 8) % 8];
  }

  function onPad(x, y) {
    const box = dpad.getBoundingClientRect();
    const radius = box.width / 2;
    return getComputedStyle(dpad).display !== 'none' &&
           Math.hypot(x - (box.left + radius), y - (box.top + radius)) <= radius;
  }

  function send() {
    let keys = 0;
    for (const finger of fingers.values()) keys |= finger.keys;
    for (const bit of [LEFT, RIGHT, UP, DOWN]) arrowsOf[bit].classList.toggle('held', !!(keys & bit));
    if (keys === sent) return;
    sent = keys;
    if (veerbirdPage.state() === 'running' && Module._veerbird_touch) Module._veerbird_touch(keys);
  }

  stage.addEventListener('pointerdown', event => {
    if (event.pointerType === 'mouse' || event.target.closest('button')) return;
    body.classList.add('touch');
    const steers = onPad(event.clientX, event.clientY);
    fingers.set(event.pointerId,
                { steers, keys: steers ? padKeys(event.clientX, event.clientY) : ENTER });
    event.preventDefault();
    send();
  });
  stage.addEventListener('pointermove', event => {
    const finger = fingers.get(event.pointerId);
    if (!finger || !finger.steers) return;
    finger.keys = padKeys(event.clientX, event.clientY);
    send();
  });
  for (const type of ['pointerup', 'pointercancel']) {
    stage.addEventListener(type, event => {
      if (!fingers.delete(event.pointerId)) return;
      send();
    });
  }
  // A finger's lift may never reach a page that lost the focus or went out of sight.
  function liftAll() {
    fingers.clear();
    send();
  }
  window.addEventListener('blur', liftAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) liftAll(); });
})();
