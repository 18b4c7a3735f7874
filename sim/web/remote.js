// The web remote's page: presses keys, runs firmware commands and shows
// what the receiver shows.  Every update is driven by the server's
// /events stream; nothing polls on a timer.
'use strict';

(() => {
  // The token the simulator printed, when it asked for one, goes on with
  // every request of the page.
  const token = new URLSearchParams(location.search).get('token') || '';
  const withToken = (path) =>
      token ? path + (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token) : path;

  const $ = (id) => document.getElementById(id);
  const LONG_PRESS_MS = 1000;

  // ---- Requests ----------------------------------------------------------

  let toastTimer = 0;
  function toast(text) {
    const t = $('toast');
    t.textContent = text;
    t.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => {
      t.hidden = true;
    }, 4000);
  }

  async function getJson(path) {
    const r = await fetch(withToken(path), {cache: 'no-store'});
    if (!r.ok) throw new Error(path + ': ' + r.status);
    return r.json();
  }

  async function post(path, body) {
    const r = await fetch(withToken(path), {
      method: 'POST',
      headers: {'Content-Type': 'text/plain'},
      body,
    });
    if (!r.ok) {
      const why = (await r.text()).trim();
      toast(why || path + ': ' + r.status);
      return false;
    }
    refreshStatus();
    return true;
  }

  // Keys and commands go out one after the other, so that the receiver
  // gets them in the order they were pressed.
  let outbox = Promise.resolve();
  function send(path, body) {
    const done = outbox.then(() => post(path, body)).catch((e) => {
      toast(String(e));
      return false;
    });
    outbox = done;
    return done;
  }
  const command = (line) => send('/command', line);

  let ledTimer = 0;
  function blink() {
    const led = $('led');
    led.classList.add('on');
    clearTimeout(ledTimer);
    ledTimer = setTimeout(() => led.classList.remove('on'), 120);
  }
  function key(name) {
    blink();
    return send('/key', name);
  }

  // ---- The remote --------------------------------------------------------

  let keys = null;  // the model's codes, from /keys
  const hex = (n) => '0x' + (n >>> 0).toString(16);

  // The activation key: its plain code at once, then the short-press code
  // when it is let go within a second, or the long-press code after a
  // second of holding.
  const white = {
    timer: 0,
    down: false,
    press() {
      if (this.down || !keys) return;
      this.down = true;
      $('white').classList.add('down');
      key('White');
      this.timer = setTimeout(() => {
        this.timer = 0;
        $('white').classList.add('held');
        key(hex(keys.white.long));
      }, LONG_PRESS_MS);
    },
    release() {
      if (!this.down) return;
      this.down = false;
      $('white').classList.remove('down', 'held');
      if (this.timer) {
        clearTimeout(this.timer);
        this.timer = 0;
        key(hex(keys.white.short));
      }
    },
  };

  const whiteButton = $('white');
  whiteButton.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    whiteButton.setPointerCapture(e.pointerId);
    white.press();
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
    whiteButton.addEventListener(type, () => white.release());

  for (const b of document.querySelectorAll('[data-key]')) {
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      key(b.dataset.key);
    });
    // Keyboard focus and Enter/Space on a focused button: the document's
    // shortcuts handle keys, so clicks from the keyboard are ignored.
    b.addEventListener('click', (e) => e.preventDefault());
  }

  // ---- Keyboard ----------------------------------------------------------

  // The keyboard's shortcuts, one line of the page's help each: keyboard
  // keys (KeyboardEvent.key) and the remote's key each presses.  `also`
  // are further keys for the same, not shown; `shows` and `does` stand for
  // a list too long for the help.
  const digits = {};
  for (let d = 0; d <= 9; d++) digits[String(d)] = String(d);
  const KEYBOARD = [
    {keys: {ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right'},
     join: ' ', does: 'arrows'},
    {keys: {Enter: 'OK'}},
    {keys: {Escape: 'Exit'}},
    {keys: digits, shows: '0–9', does: 'digits'},
    {keys: {' ': 'Pause'}},
    {keys: {w: 'White'}, also: {W: 'White'}, does: 'activation key (hold: long)'},
    {keys: {p: 'Play', s: 'Stop'}},
    {keys: {m: 'Menu', i: 'Info'}},
    {keys: {a: 'Archive'}},
    {keys: {'+': 'VolUp', '-': 'VolDown'}, also: {'=': 'VolUp'}},
    {keys: {PageUp: 'ChUp', PageDown: 'ChDown'}},
    {keys: {'[': 'PrevList', ']': 'NextList'}},
    {keys: {',': 'PlPrev', '.': 'PlNext'}},
    {keys: {o: 'Sort', r: 'Reset', v: 'Move', b: 'Blue'}, does: 'red · green · yellow · blue'},
    {keys: {k: 'Mark', t: 'Sat', x: 'Mute'}},
  ];
  const LABELS = {
    ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', Escape: 'Esc', ' ': 'Space',
    PageUp: 'PgUp', PageDown: 'PgDn', '-': '−',
  };
  const label = (k) => LABELS[k] || k;

  const shortcuts = {};  // keyboard key: the remote's key
  for (const line of KEYBOARD) Object.assign(shortcuts, line.keys, line.also);

  // The help list, and each button's title names its keyboard key.
  $('shortcuts').replaceChildren(...KEYBOARD.flatMap((line) => {
    const dt = document.createElement('dt'), dd = document.createElement('dd');
    dt.textContent = line.shows || Object.keys(line.keys).map(label).join(line.join || ' · ');
    dd.textContent = line.does || Object.values(line.keys).join(' · ');
    return [dt, dd];
  }));
  for (const line of KEYBOARD)
    for (const [k, name] of Object.entries(line.keys)) {
      const b = document.querySelector(`[data-key="${name}"]`);
      if (b && b.title) b.title = name + ' (' + label(k) + ')';
    }
  const whiteKey = Object.keys(shortcuts).find((k) => shortcuts[k] === 'White');
  $('white').title = 'activation key (' + whiteKey + '): short or held';

  function flash(name) {
    const b = document.querySelector(`[data-key="${name}"]`);
    if (!b) return;
    b.classList.add('down');
    setTimeout(() => b.classList.remove('down'), 110);
  }

  const typing = (e) => e.target.closest && e.target.closest('input, select, textarea');

  // A key of the keyboard: true when it is one of the remote's.
  function keyDown(k, repeat) {
    const name = shortcuts[k];
    if (!name) return false;
    if (name === 'White') {
      if (!repeat) white.press();
      return true;
    }
    flash(name);
    key(name);
    return true;
  }
  function keyUp(k) {
    if (shortcuts[k] === 'White') white.release();
  }

  document.addEventListener('keydown', (e) => {
    if (typing(e) || e.ctrlKey || e.metaKey || e.altKey) return;
    if (keyDown(e.key, e.repeat)) e.preventDefault();
  });
  document.addEventListener('keyup', (e) => keyUp(e.key));
  window.addEventListener('blur', () => white.release());

  // ---- One of a pair -----------------------------------------------------

  // In the page of a linked pair (/pair) this remote is one pane: a
  // shorter page, and keys of the keyboard that the pair's page passes on
  // while it has the focus itself.  Only the pair's own pages may pass
  // keys, and this pane tells its page when it was clicked, so that the
  // page knows where keys go.
  const pane = new URLSearchParams(location.search).has('pane');
  if (pane) document.body.classList.add('pane');
  let pairOrigins = [];
  let pairParent = null;  // the origin of the pair's page this pane is in

  // The pair's page says where each transfer goes: this pane tells it the
  // downloads its receiver started, each wget command line's file of the
  // peer and the file it writes (on this disk), whenever they change.
  const WGET = /'ftp:\/\/[^/']*([^']*)' -O '((?:[^']|'\\'')*)'/;
  const latin1Url = (path) =>
      path.replace(/%([0-9A-Fa-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));
  let toldFetches = '';
  function tellFetches(shell) {
    if (!pairParent) return;
    const fetches = [];
    for (const line of shell) {
      const m = WGET.exec(line);
      if (m)
        fetches.push({file: latin1Url(m[1]),
                      target: m[2].replace(/'\\''/g, "'").replace(/^\/mnt\/hd(?=\/)/, '')});
    }
    const text = JSON.stringify(fetches);
    if (text === toldFetches) return;
    toldFetches = text;
    window.parent.postMessage({kinolane: 'fetches', fetches}, pairParent);
  }

  async function joinPair() {
    let pair;
    try {
      pair = await getJson('/pair.json');
    } catch (e) {
      return;  // the receiver does not answer; the screen says so
    }
    if (!pair.receivers.length) return;  // not one of a pair
    pairOrigins = pair.receivers.map((r) => new URL(r.url).origin);
    // The pair's page says which of the pair's pages it is: a message goes
    // to that origin alone, and to no page of another origin.
    const parentOrigin = new URLSearchParams(location.search).get('parent');
    if (!pane || window.parent === window || !pairOrigins.includes(parentOrigin)) return;
    pairParent = parentOrigin;
    if (lastStatus) tellFetches(lastStatus.shell || []);
    document.addEventListener('pointerdown', () => {
      window.focus();
      window.parent.postMessage({kinolane: 'clicked', name: pair.self}, parentOrigin);
    }, true);
  }
  window.addEventListener('message', (e) => {
    if (e.source !== window.parent || !pairOrigins.includes(e.origin)) return;
    const m = e.data || {};
    if (m.kinolane === 'keydown') keyDown(String(m.key), !!m.repeat);
    if (m.kinolane === 'keyup') keyUp(String(m.key));
  });

  // ---- The screen --------------------------------------------------------

  // Runs `job` one at a time and at most once per `gapMs`: a call while it
  // runs asks for one more run after it, so a fast stream of changes (a
  // playback changes the picture every tick) never piles up requests.
  function coalesced(job, gapMs) {
    let busy = false, again = false, started = 0;
    const run = async () => {
      if (busy) {
        again = true;
        return;
      }
      busy = true;
      const wait = started + gapMs - performance.now();
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
      started = performance.now();
      try {
        await job();
      } catch (e) {
        // The connection indicator tells; the next event tries again.
      }
      busy = false;
      if (again) {
        again = false;
        run();
      }
    };
    return run;
  }

  let screenUrl = '';
  const refreshScreen = coalesced(async () => {
    const r = await fetch(withToken('/screen.png'), {cache: 'no-store'});
    if (!r.ok) return;
    const url = URL.createObjectURL(await r.blob());
    const img = $('screen');
    img.onload = () => {
      if (screenUrl) URL.revokeObjectURL(screenUrl);
      screenUrl = url;
      capsShown = readCaps(img);
      img.dataset.caps = [...capsShown].join(' ');  // what was read, for a look in the inspector
      if (lastStatus) showColourKeys(lastStatus);
    };
    img.src = url;
  }, 40);

  // ---- Status ------------------------------------------------------------

  const MODES = {0: 'live TV', 2: 'recording', 4: 'time shift', 5: 'music', 6: 'video'};
  const STATES = {0: 'normal', 6: 'firmware file list'};
  let files = [];
  let lastStatus = null;

  // Positions: recordings count 9024-byte blocks, one per tick; the music
  // and media players count milliseconds.
  function clock(seconds) {
    seconds = Math.max(0, Math.floor(seconds));
    const h = Math.floor(seconds / 3600), m = Math.floor((seconds % 3600) / 60), s = seconds % 60;
    const two = (n) => String(n).padStart(2, '0');
    return (h ? h + ':' + two(m) : String(m)) + ':' + two(s);
  }
  function seconds(mode, value) {
    return mode === 2 || mode === 4 ? value / 100 : value / 1000;
  }

  function showPlay(play) {
    const mode = play.mode;
    $('np-mode').textContent = MODES[mode] || 'mode ' + mode;
    $('np-title').textContent = mode ? play.path : lastStatus ? lastStatus.service || '' : '';
    $('np-trick').hidden = !(mode && play.trick === 4);
    const pct = mode && play.total ? Math.min(100, (100 * play.current) / play.total) : 0;
    $('np-progress').style.width = pct + '%';
    $('np-bar').setAttribute('aria-valuenow', String(Math.round(pct)));
    $('np-time').textContent =
        mode ? clock(seconds(mode, play.current)) + ' / ' + clock(seconds(mode, play.total)) : '–';
    for (const b of document.querySelectorAll('.file'))
      b.classList.toggle('playing', !!mode && b.dataset.path === play.path);
  }

  function fillLog(id, items) {
    const ol = $(id);
    const recent = items.slice(-30).reverse();
    ol.replaceChildren(...recent.map((t) => {
      const li = document.createElement('li');
      li.textContent = t;
      return li;
    }));
  }

  function codes(list) {
    if (!list.length) return '–';
    const tail = list.slice(-8).map(hex).join(' ');
    return (list.length > 8 ? '… ' : '') + tail + '  (' + list.length + ')';
  }

  // ---- The colour keys ----------------------------------------------------

  // What each colour key does in the list window's views, as the window's
  // key hints say; a view is told by its title, in either language.
  // Outside the list, the blue key asks whether to delete what plays.
  const COLOUR_KEYS = {red: 'Sort', green: 'Reset', yellow: 'Move', blue: 'Blue'};
  const VIEWS = [
    {titles: ['Playlist', 'Wiedergabeliste'], yellow: 'Remove entry', blue: 'Delete file'},
    {titles: ['Recorded Program', 'Aufgenommene Sendungen', 'Mediafiles', 'Mediadateien'],
     red: 'Sort', green: 'Reset', yellow: 'Move', blue: 'Delete file'},
    {titles: ['MP3 Player'], red: 'Sort', yellow: 'Move', blue: 'Delete file'},
    {titles: ['Duplink'], red: 'Sort', yellow: 'Download', blue: 'Refresh'},
    {titles: ['Choose target folder', 'Zielordner wählen'], yellow: 'Move in'},
  ];
  const SETTINGS_TITLE = /^Kinolane .* (Settings|Einstellungen)$/;

  // The colour caps that the key hints in the screen's footer show now: in
  // a view, a key without its hint there (the red one alone on a folder
  // line, say) does nothing.  null until the first picture is read.
  const FOOTER = {x: 40, y: 478, w: 430, h: 70};
  let capsShown = null;
  function capColour(r, g, b) {
    if (r > 170 && g < 120 && b < 120 && r - g > 90) return 'red';
    if (g > 120 && r < 120 && b < 130 && g - r > 50 && g - b > 40) return 'green';
    if (r > 190 && g > 160 && b < 110 && r - g < 60) return 'yellow';
    if (b > 180 && r < 130 && g < 160 && b - r > 80) return 'blue';
    return '';
  }
  function readCaps(img) {
    const c = document.createElement('canvas');
    c.width = FOOTER.w;
    c.height = FOOTER.h;
    const g = c.getContext('2d', {willReadFrequently: true});
    g.drawImage(img, FOOTER.x, FOOTER.y, FOOTER.w, FOOTER.h, 0, 0, FOOTER.w, FOOTER.h);
    const d = g.getImageData(0, 0, FOOTER.w, FOOTER.h).data;
    const count = {red: 0, green: 0, yellow: 0, blue: 0};
    for (let i = 0; i < d.length; i += 4) {
      const colour = capColour(d[i], d[i + 1], d[i + 2]);
      if (colour) count[colour]++;
    }
    // A cap is 15 x 16 pixels; a few stray pixels are no cap.
    return new Set(Object.keys(count).filter((k) => count[k] >= 40));
  }

  function colourActions(s) {
    const shown = new Set((s.texts || []).map((t) => t.text));
    if ([...shown].some((t) => SETTINGS_TITLE.test(t))) return {};
    const view = VIEWS.find((v) => v.titles.some((t) => shown.has(t)));
    if (!view) return s.play && s.play.mode ? {blue: 'Delete'} : {};
    if (!capsShown) return view;
    const actions = {};
    for (const colour of Object.keys(COLOUR_KEYS))
      if (view[colour] && capsShown.has(colour)) actions[colour] = view[colour];
    return actions;
  }

  function showColourKeys(s) {
    const actions = colourActions(s);
    for (const [colour, name] of Object.entries(COLOUR_KEYS)) {
      const b = document.querySelector(`[data-key="${name}"]`);
      const action = actions[colour] || '';
      b.textContent = action || colour;
      b.classList.toggle('idle', !action);
      b.setAttribute('aria-label', colour + ' key' + (action ? ': ' + action : ''));
    }
  }

  function showStatus(s) {
    lastStatus = s;
    showColourKeys(s);
    $('service').textContent = s.channel + ' · ' + (s.service || '');
    $('clock').textContent = clock(s.tick / 100);
    showPlay(s.play);
    $('np-state').textContent = s.resident ? '' : 'plug-in ended';
    $('power').hidden = !s.shutdown;
    fillLog('messages', s.messages || []);
    fillLog('shell', s.shell || []);
    tellFetches(s.shell || []);
    $('keys-fw').textContent = codes(s.keysToFirmware || []);
    $('keys-inj').textContent = codes(s.injected || []);

    const inList = s.state.state === 6;
    $('fw-list').textContent = inList ? 'Close file list' : 'Open file list';
    $('fw-list').classList.toggle('on', inList);
    $('fw-state').textContent =
        'state ' + (STATES[s.state.state] || s.state.state) + ' · sub ' + s.state.sub;

    const de = s.sysvars && s.sysvars['1'] === 2;
    for (const b of document.querySelectorAll('[data-lang]'))
      b.classList.toggle('on', (b.dataset.lang === 'de') === de);

    for (const b of document.querySelectorAll('#services [data-num]'))
      b.classList.toggle('on', Number(b.dataset.num) === s.channel && b.dataset.type === '0');

    showSlots(s.slots || []);
  }

  const refreshStatus = coalesced(async () => showStatus(await getJson('/status')), 100);

  // ---- Recording slots ---------------------------------------------------

  function recordingPath(slot) {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const stamp = now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
        two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
    // Script lines are split at spaces: the name has none.
    const service =
        ((lastStatus && lastStatus.service) || 'Recording').replace(/[^A-Za-z0-9_-]+/g, '_');
    return '/DataFiles/' + service + '_' + stamp + '_slot' + slot + '.rec';
  }

  function showSlots(slots) {
    const box = $('slots');
    if (box.children.length !== slots.length) {
      box.replaceChildren(...slots.map((_, i) => {
        const row = document.createElement('div');
        row.className = 'slot';
        row.dataset.slot = String(i);
        row.innerHTML = '<span class="label"></span><span class="what"></span>' +
            '<span class="buttons"><input class="field minutes" type="number" min="1" max="1440" value="30"' +
            ' aria-label="minutes" title="minutes"><button class="btn rec">● Rec</button></span>';
        row.querySelector('.label').textContent = 'Slot ' + i;
        row.querySelector('button').addEventListener('click', () => {
          const s = lastStatus && lastStatus.slots[i];
          if (s && s.recording) {
            command('record-stop ' + i).then(refreshFiles);
          } else {
            const minutes = Number(row.querySelector('.minutes').value) || 30;
            command(`record ${i} ${recordingPath(i)} ${minutes}`).then(refreshFiles);
          }
        });
        return row;
      }));
    }
    slots.forEach((s, i) => {
      const row = box.children[i];
      row.classList.toggle('recording', s.recording);
      row.querySelector('.what').textContent = s.recording ? s.path.replace(/^.*\//, '') + ' · ' +
              clock(s.recordedSeconds) + ' of ' + s.plannedMinutes + ' min' :
                                                             'idle';
      row.querySelector('.what').title = s.recording ? s.path : '';
      row.querySelector('.minutes').hidden = s.recording;
      row.querySelector('button').textContent = s.recording ? '■ Stop' : '● Rec';
    });
  }

  // ---- Files, services, language ----------------------------------------

  const FOLDERS = {recording: 'Recordings', media: 'Videos', music: 'Music'};

  function size(n) {
    if (n >= 1e9) return (n / 1e9).toFixed(1) + ' GB';
    if (n >= 1e6) return (n / 1e6).toFixed(0) + ' MB';
    return Math.ceil(n / 1e3) + ' kB';
  }

  function showFiles() {
    const filter = $('files-filter').value.trim().toLowerCase();
    const box = $('files');
    const nodes = [];
    for (const kind of Object.keys(FOLDERS)) {
      const list = files.filter((f) => f.kind === kind && f.path.toLowerCase().includes(filter));
      if (!list.length) continue;
      const head = document.createElement('div');
      head.className = 'folder';
      head.textContent = FOLDERS[kind];
      nodes.push(head);
      for (const f of list) {
        const b = document.createElement('button');
        b.className = 'file';
        b.setAttribute('role', 'listitem');
        b.dataset.path = f.path;
        b.title = 'play ' + f.path;
        const name = document.createElement('span');
        name.className = 'name';
        name.textContent = f.path.replace(/^\/[^/]+\//, '');
        const sz = document.createElement('span');
        sz.className = 'size';
        sz.textContent = size(f.size);
        b.append(name, sz);
        b.addEventListener('click', () => send('/play', f.path));
        nodes.push(b);
      }
    }
    box.replaceChildren(...nodes);
    if (lastStatus) showPlay(lastStatus.play);
  }

  async function refreshFiles() {
    try {
      files = await getJson('/files');
      showFiles();
    } catch (e) {
      toast('cannot read the disk: ' + e.message);
    }
  }

  async function loadServices() {
    const list = await getJson('/services');
    $('services').replaceChildren(...list.map((s) => {
      const b = document.createElement('button');
      b.className = 'btn';
      b.dataset.num = String(s.num);
      b.dataset.type = String(s.type);
      b.textContent = s.num + ' ' + s.name;
      // The firmware's channel command tunes television services.
      if (s.type !== 0) {
        b.disabled = true;
        b.title = 'radio';
      } else {
        b.addEventListener('click', () => command('channel ' + s.num));
      }
      return b;
    }));
  }

  $('fw-stop').addEventListener('click', () => command('stop'));
  $('fw-list').addEventListener('click', () => {
    const open = lastStatus && lastStatus.state.state === 6;
    command(open ? 'filelist close' : 'filelist open');
  });
  for (const b of document.querySelectorAll('[data-lang]'))
    b.addEventListener('click', () => command('lang ' + b.dataset.lang));
  $('files-filter').addEventListener('input', showFiles);
  $('files-reload').addEventListener('click', refreshFiles);
  $('cmd-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const line = $('cmd').value.trim();
    if (line)
      command(line).then((ok) => {
        if (ok) $('cmd').value = '';
      });
  });

  // ---- Live updates ------------------------------------------------------

  function listen() {
    const events = new EventSource(withToken('/events'));
    events.addEventListener('open', () => {
      $('link').classList.add('on');
      $('link').textContent = 'live';
      refreshScreen();
      refreshStatus();
    });
    events.addEventListener('error', () => {
      $('link').classList.remove('on');
      $('link').textContent = 'offline';
    });
    events.addEventListener('change', (e) => {
      const change = JSON.parse(e.data);
      if (lastStatus) {
        lastStatus.play = change.play;
        showPlay(change.play);
      }
      $('clock').textContent = clock(change.tick / 100);
      refreshScreen();
      refreshStatus();
    });
  }

  async function start() {
    try {
      keys = await getJson('/keys');
      $('model').textContent = keys.model;
      $('white').title = 'activation key (' + whiteKey + '): ' + hex(keys.white.plain) + ', short ' +
          hex(keys.white.short) + ', held ' + hex(keys.white.long);
      await loadServices();
    } catch (e) {
      toast('the receiver does not answer: ' + e.message);
    }
    refreshFiles();
    refreshStatus();
    refreshScreen();
    listen();
    joinPair();
  }

  start();
})();
