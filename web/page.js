// The page around the game: the options in the address, the canvas's size, what the panel over
// the stage says (loading, failures, the end of a run), full screen, the gamepads' notes, "play
// again", and the hooks the game's browser back-end calls (Module.veerbird*).
//
// Options come from the address: ?args=-constantframetime:0.016%20-keys:/x.txt passes them as
// on the desktop's command line; ?step=1 leaves the frames to Module._veerbird_step (the
// tests); ?bench=N plays N frames of a game as fast as they come and shows the frame's times.
'use strict';

const veerbirdPage = (() => {
  const query = new URLSearchParams(location.search);
  // The benchmark's frames alternate between its two timings: two at least.
  const benchRequested = parseInt(query.get('bench') || '0', 10);
  const benchFrames = benchRequested > 0 ? Math.max(benchRequested, 2) : 0;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const panel = document.getElementById('panel');
  const message = document.getElementById('message');
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');
  const panelButton = document.getElementById('panel-button');
  const note = document.getElementById('note');
  const body = document.body;

  // What a player reads when the game cannot go on, and what the panel's button then does.
  const serveCommand = 'python3 serve.py';
  const failures = {
    file: ['This page was opened as a file, and browsers run games only from a web server.\n' +
           'In the game\'s folder, run  ' + serveCommand + '  (or  python3 -m http.server 8000 ' +
           ') and open http://127.0.0.1:8000/ in the browser.', null],
    webgl: ['Veerbird needs WebGL 2, which this browser does not give the page.\n' +
            'Current Chrome, Edge, Firefox and Safari (15 or later) have it. If yours is ' +
            'current, turn on hardware (graphics) acceleration in its settings, then reload.',
            'Reload'],
    missing: ['The game\'s file %s is missing on the server.\nReload the page; if this stays, ' +
              'the game was put online incompletely.', 'Reload'],
    damaged: ['The game\'s file %s arrived damaged.\nReload the page; if this stays, the game ' +
              'was put online incompletely.', 'Reload'],
    network: ['The game\'s file %s could not be downloaded.\nCheck the connection, then reload ' +
              'the page.', 'Reload'],
    media: ['A file of the game could not be read.\nReload the page to play.', 'Reload'],
    graphics: ['The browser\'s graphics stopped working (its graphics driver was reset).\n' +
               'Reload the page to play again.', 'Reload'],
    options: ['The address asks for something the game cannot do:\n%s\nTake it out of the ' +
              'address, then reload.', null],
    memory: ['The browser could not give the game the memory it needs.\nClose other tabs or ' +
             'apps, then reload the page.', 'Reload'],
    stopped: ['The game stopped unexpectedly.\nReload the page to play again.', 'Reload'],
    replay: ['This replay cannot be played:\n%s\nDrop another one on the game, or play a game ' +
             'of your own.', 'Play'],
  };
  // The framework's exit codes, as the failures above; a run that ended well offers another.
  const failureOfExitCode = {1: 'options', 2: 'webgl', 3: 'webgl', 4: 'media', 6: 'webgl',
                             11: 'graphics', 12: 'options'};

  let state = 'loading';  // loading, running, ended, failed
  let lastError = '';     // the framework's own text for the latest failure
  let fullScreenWanted = false;
  let fullScreenRetry = false;
  let frameShownAt = null;
  let replay = null;       // the journal this page plays: its path in the game's files, its name

  function showPanel(text, { error = false, button = null } = {}) {
    message.textContent = text;
    panel.classList.toggle('error', error);
    progress.hidden = true;
    panelButton.hidden = !button;
    panelButton.textContent = button || '';
  }

  function fail(kind, detail) {
    if (state === 'failed') return;
    state = 'failed';
    body.classList.remove('running');
    const [text, button] = failures[kind] || failures.stopped;
    // A function, so that a detail's own '$&' or "$'" stays as it is.
    showPanel(text.replace('%s', () => detail || ''), { error: true, button });
    // A refused replay is handed to every reload: the button leaves it.
    panelButton.onclick = kind === 'replay' ? () => { location.search = ''; }
                                            : () => location.reload();
  }

  function setProgress(received, total) {
    if (state !== 'loading') return;
    const mb = n => (n / 1e6).toFixed(1);
    message.textContent = 'Loading Veerbird\u2026 ' + mb(received) +
                          (total > 0 ? ' of ' + mb(total) : '') + ' MB';
    progress.hidden = !(total > 0);
    progressBar.style.width = Math.min(100, 100 * received / total).toFixed(1) + '%';
  }

  function starting() {
    if (state !== 'loading') return;
    message.textContent = 'Starting\u2026';
    progressBar.style.width = '100%';
  }

  // The largest 4:3 rectangle in the stage, in whole CSS pixels: at most 800 by 600 in the page,
  // as large as the screen allows in full screen.
  function fit() {
    const cap = document.fullscreenElement ? Infinity : 800;
    const width = Math.min(cap, stage.clientWidth, Math.floor(stage.clientHeight * 4 / 3));
    const w = Math.max(0, Math.floor(width / 4) * 4);
    canvas.style.width = w + 'px';
    canvas.style.height = (w * 3 / 4) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  document.addEventListener('fullscreenchange', fit);
  fit();

  // Full screen is the stage's (the canvas with the touch controls). Browsers grant it only
  // inside a key or touch handler, or just after one: a refused request waits for the next.
  function setFullScreen(on) {
    fullScreenWanted = on;
    fullScreenRetry = false;
    if (on && !document.fullscreenElement) {
      const asked = stage.requestFullscreen ? stage.requestFullscreen({ navigationUI: 'hide' })
                                            : Promise.reject(new Error('no Fullscreen API'));
      asked.catch(() => { fullScreenRetry = fullScreenWanted; });
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
  }
  for (const type of ['keyup', 'pointerup']) {
    window.addEventListener(type, () => {
      if (fullScreenRetry && fullScreenWanted) setFullScreen(true);
    }, true);
  }
  if (!document.fullscreenEnabled) body.classList.add('no-full-screen');
  for (const button of document.querySelectorAll('.full-screen')) {
    button.addEventListener('click', event => {
      event.stopPropagation();
      if (state === 'running') Module._veerbird_toggle_full_screen();
      canvas.focus();
    });
    button.addEventListener('pointerdown', event => event.stopPropagation());
  }

  let noteTimer = 0;
  function showNote(text) {
    note.textContent = text;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => { note.textContent = ''; }, 5000);
  }

  // ---- The end of a run, and the next: Enter, a tap, the button or a pad's A or Start. ----

  function offerPlayAgain() {
    state = 'ended';
    body.classList.remove('running');
    showPanel('The game has ended.', { button: 'Play again' });
    panelButton.onclick = playAgain;
    pressedWhileEnded.clear();
    padsLetGo = false;
    requestAnimationFrame(watchPadsWhileEnded);
  }

  function playAgain() {
    if (state !== 'ended') return;
    state = 'running';
    canvas.focus();
    Module._veerbird_play_again();
  }

  // A press that began before the run ended (the Escape, a held Enter) does not count: only one
  // pressed and released while the page offers another game.
  const pressedWhileEnded = new Set();
  let padsLetGo = false;  // a pad's press counts once every pad's A and Start were up
  window.addEventListener('keydown', event => {
    if (state === 'ended' && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      pressedWhileEnded.add('key');
      event.preventDefault();
    }
  });
  window.addEventListener('keyup', event => {
    if (state === 'ended' && (event.code === 'Enter' || event.code === 'NumpadEnter') &&
        pressedWhileEnded.has('key')) playAgain();
  });
  stage.addEventListener('pointerdown', event => {
    if (state === 'ended' && event.target !== panelButton) pressedWhileEnded.add('tap');
  });
  stage.addEventListener('pointerup', event => {
    if (state === 'ended' && event.target !== panelButton && pressedWhileEnded.has('tap'))
      playAgain();
  });
  function watchPadsWhileEnded() {
    if (state !== 'ended') return;
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let held = false;
    for (const pad of pads) {
      if (!pad || !pad.connected) continue;
      held = held || [0, 9].some(i => pad.buttons[i] && pad.buttons[i].pressed);
    }
    if (held && padsLetGo) pressedWhileEnded.add('pad');
    else if (!held && pressedWhileEnded.has('pad')) return playAgain();
    else if (!held) padsLetGo = true;
    requestAnimationFrame(watchPadsWhileEnded);
  }

  // A host may allow the page no pads (a frame's allow="gamepad 'none'", a Permissions-Policy
  // header): getGamepads then throws, in the game's every frame too. The game plays without them.
  try {
    if (navigator.getGamepads) navigator.getGamepads();
  } catch (error) {
    console.warn('No gamepads: ' + error.message);
    navigator.getGamepads = undefined;
  }

  // ---- The benchmark mode. ----

  // Each play frame timed twice over: its own work (the game's step and its GL calls, which the
  // browser queues) and until its last pixel is drawn (a one-pixel read waits for it).
  function bench() {
    const gl = canvas.getContext('webgl2');
    const pixel = new Uint8Array(4);
    for (let i = 0; i < 20; ++i) Module._veerbird_step();  // into play
    const queued = [], finished = [];
    for (let i = 0; i < benchFrames; ++i) {
      const start = performance.now();
      if (!Module._veerbird_step()) break;
      const stepped = performance.now();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      (i % 2 ? finished : queued).push(i % 2 ? performance.now() - start : stepped - start);
    }
    const median = t => t.slice().sort((a, b) => a - b)[t.length >> 1];
    const mean = t => t.reduce((a, b) => a + b, 0) / t.length;
    Module.veerbirdBench = {frames: queued.length + finished.length,
                            step_median_ms: median(queued), step_mean_ms: mean(queued),
                            finished_median_ms: median(finished), finished_mean_ms: mean(finished)};
    showNote('Play frame: ' + Module.veerbirdBench.step_median_ms.toFixed(2) + ' ms of work, ' +
             Module.veerbirdBench.finished_median_ms.toFixed(2) + ' ms to the last pixel ' +
             '(medians of ' + Module.veerbirdBench.frames + ' frames)');
    clearTimeout(noteTimer);
  }

  // ---- What the game's back-end calls. ----

  window.Module = {
    canvas: canvas,
    arguments: benchFrames > 0 ? ['-constantframetime:0.016', '-keys:/bench-keys.txt']
                               : (query.get('args') || '').split(' ').filter(a => a.length > 0),
    veerbirdStepsByHand: query.get('step') === '1' || benchFrames > 0,
    // The benchmark's game: Enter on frame 5 starts it, the bird then holds still.
    preRun: [() => { if (benchFrames > 0) FS.writeFile('/bench-keys.txt', '5 Enter\n6 -\n'); }],
    onRuntimeInitialized() {
      performance.mark('veerbird-runtime');
      state = 'running';
      if (benchFrames > 0) setTimeout(bench, 0);
    },
    veerbirdBench: null,
    veerbirdExitCode: null,
    veerbirdFrameShownMs: null,
    veerbirdError(text) {
      lastError = text;
      console.error(text);
    },
    // The first frame of each run: the panel gives way to the game.
    veerbirdFrameShown() {
      body.classList.add('running');
      if (frameShownAt !== null) return;
      frameShownAt = performance.now();
      Module.veerbirdFrameShownMs = frameShownAt;
      veerbirdPage.registerServiceWorker();
    },
    veerbirdFullScreen: setFullScreen,
    veerbirdGamepad(name, connected) {
      if (connected) body.classList.add('pad');
      showNote((connected ? 'Gamepad connected: ' : 'Gamepad disconnected: ') + name);
    },
    veerbirdEnded(code) {
      Module.veerbirdExitCode = code;
      if (state === 'failed') return;
      let kind = failureOfExitCode[code] || (code === 0 || code === 10 ? null : 'stopped');
      let detail = lastError.replace(/^[^:]*: /, '');
      // The replay's own faults, by the name of the player's file.
      if (kind === 'options' && replay && detail.includes(replay.path)) {
        kind = 'replay';
        detail = detail.split(replay.path).join(replay.name);
      }
      if (kind) fail(kind, detail);
      else offerPlayAgain();
      lastError = '';
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
    onAbort(what) {
      console.error('The game aborted: ' + what);
      fail('stopped');
    },
  };

  // Anything the game throws that nothing caught ends the run for the player.
  window.addEventListener('error', event => {
    console.error(event.error || event.message);
    fail('stopped');
  });
  window.addEventListener('unhandledrejection', event => {
    console.error(event.reason);
    fail('stopped');
  });

  // The game's keys are the page's: focus stays on the canvas.
  window.addEventListener('load', () => canvas.focus());
  document.addEventListener('click', () => canvas.focus());

  return {
    fail,
    setProgress,
    starting,
    state: () => state,
    // The page plays the replay journal at path (replay.js), from the player's file name.
    playsReplay(path, name) { replay = { path, name }; },
    // Offline play and the home screen, once the game has shown a frame (so that the worker's
    // downloads never compete with the game's own).
    registerServiceWorker() {
      if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
      const hadWorker = !!navigator.serviceWorker.controller;
      navigator.serviceWorker.register('sw.js').then(registration => {
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker.addEventListener('statechange', () => {
            if (worker.state === 'activated' && hadWorker)
              showNote('A new version of Veerbird is ready: reload the page to play it.');
          });
        });
      }).catch(error => console.warn('No offline play: ' + error.message));
    },
  };
})();
