// Replays on the page. The game hands the page the journals of its last and best games (kept in
// localStorage, so they outlive the tab); "Save replay" buttons download them; a journal dropped
// on the page or chosen with the file picker is played back after a reload, as -replay plays
// one on the desktop. Loaded after the page's Module and before veerbird.js.
(function () {
  const kept = {last: 'veerbird-replay-last', best: 'veerbird-replay-best'};
  const toPlay = 'veerbird-replay-play';
  const toPlayName = 'veerbird-replay-play-name';
  const replayFile = '/replay.journal';
  const actions = document.getElementById('actions');  // the page's buttons
  const note = document.getElementById('note');
  const say = text => { if (note) note.textContent = text; };

  function stored(kind) {
    try { return localStorage.getItem(kept[kind]); } catch (e) { return null; }
  }

  const buttons = {};
  function showButtons() {
    for (const kind in buttons) buttons[kind].disabled = stored(kind) === null;
  }
  function button(label, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;  // the keys stay the game's
    b.textContent = label;
    b.addEventListener('click', onClick);
    actions.appendChild(b);
    return b;
  }

  function save(kind) {
    const text = stored(kind);
    if (text === null) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = 'veerbird-' + kind + '.replay';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // A journal to play: kept for the page that the reload brings, which plays it.
  function play(file) {
    if (!file) return;
    file.text().then(text => {
      try {
        sessionStorage.setItem(toPlay, text);
        sessionStorage.setItem(toPlayName, file.name);
      } catch (e) {
        console.warn(e);
        say('The replay ' + file.name + ' is too large for this browser to hand on.');
        return;
      }
      location.search = '?replay=1';
    }, e => {
      console.warn(e);
      say('The file ' + file.name + ' could not be read.');
    });
  }

  // A journal's longest game, in ms, from its footer's results.
  function longest(text) {
    let most = -1;
    for (const m of (text || '').matchAll(/^game \S+ start=(\S+) shotdown=(\S+)$/gm))
      most = Math.max(most, parseFloat(m[2]) - parseFloat(m[1]));
    return most;
  }

  // The game's side (platform/framework/web_main.cpp): each game as it ends, and at the end. A
  // run's best replaces the one kept only when it is longer, as the page plays run after run.
  Module.veerbirdReplay = function (kind, text) {
    if (kind === 'best' && longest(stored('best')) > longest(text)) return;
    try {
      localStorage.setItem(kept[kind], text);
    } catch (e) {
      console.warn(e);
      say('The ' + kind + ' game was not kept: the browser keeps no more for this page.');
    }
    showButtons();
  };

  if (actions) {
    buttons.last = button('Save last replay', () => save('last'));
    buttons.best = button('Save best replay', () => save('best'));
    const picker = document.createElement('input');
    picker.type = 'file';
    picker.accept = '.replay,.journal,.txt';
    picker.hidden = true;
    picker.addEventListener('change', () => play(picker.files[0]));
    actions.appendChild(picker);
    button('Play a replay…', () => picker.click());
    showButtons();
  }
  // Anywhere on the page: a file dropped beside the canvas would otherwise replace the page.
  window.addEventListener('dragover', e => e.preventDefault());
  window.addEventListener('drop', e => {
    e.preventDefault();
    play(e.dataTransfer.files[0]);
  });

  // The page a replay was handed to: the journal into the game's files, and -replay.
  if (new URLSearchParams(location.search).get('replay') === '1') {
    let text = null, name = null;
    try {
      text = sessionStorage.getItem(toPlay);
      name = sessionStorage.getItem(toPlayName);
    } catch (e) {}
    if (text === null) {
      say('No replay was handed to this page: drop one on the game, or choose one.');
    } else {
      veerbirdPage.playsReplay(replayFile, name || 'The replay');
      Module.preRun = (Module.preRun || []).concat([() => FS.writeFile(replayFile, text)]);
      Module.arguments = (Module.arguments || []).concat(['-replay:' + replayFile]);
    }
  }
})();
