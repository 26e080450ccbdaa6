// The page around the game: loads it, hands it the player's own files, shows
// its console, and offers to start again when it ends.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const statusLine = $('status');
  const audioNote = $('audio-note');
  const refusedBox = $('refused');
  const consoleBox = $('console');
  const ownList = $('own-list');
  const fileInput = $('files');

  // The game's own rule for level files (the path below data/ must match).
  const LEVEL_NAME = /map*.\.txt$/;
  const OWN_DIR = '/data/yours';  // listed after the shipped levels, as on the desktop
  const CONFIG = '/data/config.txt';
  const FONT = '24px "data/Comfortaa Bold.ttf"';

  let shippedConfig = null;  // the bindings the game ships, for when the player's go
  let captured = null;       // console lines of one check, while it runs
  let running = false;

  // --- Console: the browser's, and the panel under the canvas -------------
  // Notices of Emscripten's own SDL stand-ins, which the desktop game never
  // prints (a sound dropped with every channel busy is silent there too).
  const LIBRARY_NOTICE = /^(All \d+ channels in use!|\w+ called \(and ignored\))$/;
  const MAX_LINES = 5000;
  function consoleLine(text, isError) {
    if (LIBRARY_NOTICE.test(text)) {
      console.debug(text);
      return;
    }
    if (captured) captured.push(text);
    if (isError) console.error(text); else console.log(text);
    consoleBox.append(text + '\n');
    while (consoleBox.childNodes.length > MAX_LINES) consoleBox.firstChild.remove();
    consoleBox.scrollTop = consoleBox.scrollHeight;
  }

  function showRefused(text) {
    refusedBox.textContent = text;
    refusedBox.hidden = false;
  }

  // --- The player's files, kept in IndexedDB -----------------------------
  // One record a file: { key: "level:map9.txt" | "bindings", kind, name, data }.
  let dbPromise = null;
  function db() {
    if (!dbPromise) {
      dbPromise = new Promise((resolve, reject) => {
        const open = indexedDB.open('quibbleton', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('files', { keyPath: 'key' });
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
    }
    return dbPromise;
  }
  async function store(mode, work) {
    const database = await db();
    return new Promise((resolve, reject) => {
      const t = database.transaction('files', mode);
      const request = work(t.objectStore('files'));
      t.oncomplete = () => resolve(request && request.result);
      t.onerror = () => reject(t.error);
    });
  }
  const allFiles = () => store('readonly', (s) => s.getAll());
  const putFile = (record) => store('readwrite', (s) => s.put(record));
  const deleteFile = (key) => store('readwrite', (s) => s.delete(key));

  function writeOwnFile(record) {
    if (record.kind === 'level') {
      Module.FS.writeFile(OWN_DIR + '/' + record.name, record.data);
    } else {
      Module.FS.writeFile(CONFIG, record.data);
    }
  }

  async function showOwnFiles() {
    let records = [];
    try { records = await allFiles(); } catch (e) { /* no storage: nothing kept */ }
    records.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    ownList.replaceChildren();
    for (const record of records) {
      const item = document.createElement('li');
      item.dataset.key = record.key;
      const label = record.kind === 'level'
        ? 'Level yours/' + record.name
        : 'Bindings from ' + record.name + ' (used from the next start)';
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Remove';
      remove.addEventListener('click', () => removeOwnFile(record));
      item.append(label + ' ', remove);
      ownList.append(item);
    }
  }

  async function removeOwnFile(record) {
    await deleteFile(record.key);
    if (running) {
      if (record.kind === 'level') {
        try { Module.FS.unlink(OWN_DIR + '/' + record.name); } catch (e) { /* already gone */ }
      } else if (shippedConfig) {
        Module.FS.writeFile(CONFIG, shippedConfig);
      }
    }
    await showOwnFiles();
  }

  // Runs one of the game's checks on a file, collecting what it prints.
  // Called straight, not through ccall: while the game waits for its next
  // frame, ccall would wait for that too.
  function check(fn, args) {
    captured = [];
    const strings = args.map((a) => Module.allocateUTF8(a));
    try {
      const ok = Module['_' + fn](...strings);
      return { ok: ok === 1, lines: captured };
    } finally {
      strings.forEach((p) => Module._free(p));
      captured = null;
    }
  }

  // A file whose name is a level's is checked as a level; any other is
  // taken for a bindings file. What the game refuses is not kept.
  async function addFiles(files) {
    if (!running) {
      showRefused('The game is not running: start it again, then add the files.');
      return;
    }
    const refusals = [];
    for (const file of files) {
      const name = file.name.replace(/[\/\\]/g, '_');
      const data = new Uint8Array(await file.arrayBuffer());
      const FS = Module.FS;
      try { FS.mkdir('/yours'); } catch (e) { /* there already */ }
      const candidate = 'yours/' + name;
      FS.writeFile('/' + candidate, data);
      const isLevel = LEVEL_NAME.test(name);
      const result = isLevel ? check('qb_check_level', [candidate, name])
                             : check('qb_check_bindings', [candidate]);
      FS.unlink('/' + candidate);
      if (!result.ok) {
        refusals.push(name + ' was not added:\n' + result.lines.join('\n'));
        continue;
      }
      const record = isLevel ? { key: 'level:' + name, kind: 'level', name, data }
                             : { key: 'bindings', kind: 'bindings', name, data };
      writeOwnFile(record);
      try { await putFile(record); } catch (e) {
        refusals.push(name + ' plays now but cannot be kept: this browser gives the page no storage.');
      }
      consoleLine('page: added ' + (isLevel ? 'level yours/' : 'bindings from ') + name);
    }
    if (refusals.length) showRefused(refusals.join('\n\n')); else refusedBox.hidden = true;
    await showOwnFiles();
  }

  $('add').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const files = Array.from(fileInput.files);
    fileInput.value = '';
    addFiles(files);
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    addFiles(Array.from(e.dataTransfer.files));
  });

  // --- Keyboard, focus and sound ------------------------------------------
  // The game's keys must not scroll the page while it has the focus; Tab
  // still leaves it.
  canvas.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab' && !e.ctrlKey && !e.metaKey && !e.altKey) e.preventDefault();
  });
  canvas.addEventListener('mousedown', () => canvas.focus());
  // The browser lets sound start only after the player has done something.
  const unlock = () => {
    audioNote.hidden = true;
    document.removeEventListener('keydown', unlock, true);
    document.removeEventListener('mousedown', unlock, true);
    document.removeEventListener('touchstart', unlock, true);
  };
  document.addEventListener('keydown', unlock, true);
  document.addEventListener('mousedown', unlock, true);
  document.addEventListener('touchstart', unlock, true);

  $('restart').addEventListener('click', () => location.reload());

  // The first picture of the game: the menu fades in from black.
  function watchFirstFrame(startedAt) {
    const probe = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    probe.canvas.width = 64;
    probe.canvas.height = 48;
    function look() {
      probe.drawImage(canvas, 0, 0, 64, 48);
      const px = probe.getImageData(0, 0, 64, 48).data;
      for (let i = 0; i < px.length; i += 4) {
        if (px[i] || px[i + 1] || px[i + 2]) {
          document.body.dataset.firstFrameMs = String(Math.round(performance.now()));
          statusLine.textContent = 'Click the game or press a key to play.';
          return;
        }
      }
      if (running) requestAnimationFrame(look);
    }
    requestAnimationFrame(look);
  }

  // --- Starting the game --------------------------------------------------
  async function start() {
    let own = [];
    try { own = await allFiles(); } catch (e) { consoleLine('page: no storage for your own files'); }
    await showOwnFiles();

    // ?replay=replays/map1.replay plays a recorded session.
    const replay = new URLSearchParams(location.search).get('replay');
    let replayData = null;
    let replayPath = null;
    if (replay) {
      const response = await fetch(replay);
      if (!response.ok) {
        showRefused('The recorded session ' + replay + ' could not be fetched (' + response.status + ').');
        statusLine.textContent = 'No game.';
        return;
      }
      replayData = new Uint8Array(await response.arrayBuffer());
      replayPath = 'replays/' + replay.split('/').pop();
    }

    try { await document.fonts.load(FONT); } catch (e) { consoleLine('page: the font did not load'); }

    window.Module = {
      canvas,
      keyboardListeningElement: canvas,
      // The sounds are decoded for Web Audio when the game loads them, not
      // as <audio> elements at start-up: those break off with errors when a
      // channel is cut short.
      noAudioDecoding: true,
      noInitialRun: true,
      print: (text) => consoleLine(text, false),
      printErr: (text) => consoleLine(text, true),
      setStatus: (text) => { if (text) statusLine.textContent = text; },
      // The environment is read before the runtime is up.
      preRun: [() => {
        if (!replayData) return;
        Module.FS.mkdir('/replays');
        Module.FS.writeFile('/' + replayPath, replayData);
        Module.ENV.QUIBBLETON_REPLAY = replayPath;
      }],
      // The packed data files are in place: the player's own go over them.
      onRuntimeInitialized() {
        const FS = Module.FS;
        shippedConfig = FS.readFile(CONFIG);
        FS.mkdir(OWN_DIR);
        for (const record of own) writeOwnFile(record);
        running = true;
        document.body.dataset.state = 'running';
        canvas.focus();
        watchFirstFrame();
        Module.callMain([]);
      },
      onExit(status) {
        running = false;
        document.body.dataset.state = 'ended';
        document.body.dataset.exitStatus = String(status);
        statusLine.textContent = 'The game has ended.';
        $('ended').hidden = false;
        $('restart').focus();
      },
      onAbort(what) {
        running = false;
        document.body.dataset.state = 'ended';
        consoleLine('page: the game stopped: ' + what, true);
        statusLine.textContent = 'The game stopped.';
        $('ended').hidden = false;
      },
    };
    const script = document.createElement('script');
    script.src = 'game.js';
    script.onerror = () => { statusLine.textContent = 'The game could not be loaded.'; };
    document.body.append(script);
  }

  start();
})();
