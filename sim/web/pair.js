// The page of two linked receivers: a pane per receiver (its own remote
// page, from its own address), the link between them from /link, and the
// keyboard for the receiver clicked last.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const LINK_EVERY_MS = 500;
  const PRESENCE_LOST_MS = 10000;  // the link counts a peer lost after ten silent seconds
  // What the link's texts mean.
  const MEANINGS = {
    '1': 'presence',
    '2': 'asks for the catalogue',
    '3': 'catalogue published',
    '4': 'stay awake',
    '999': 'switch off',
  };

  let receivers = [];
  let active = null;  // the receiver that keys go to

  function pane(r) {
    const box = document.createElement('section');
    box.className = 'receiver';
    box.dataset.name = r.name;
    const head = document.createElement('header');
    head.className = 'receiver-head';
    head.innerHTML = '<b></b> <span class="mono dim"></span> <span class="presence-dot"></span>';
    head.querySelector('b').textContent = 'Receiver ' + r.name;
    head.querySelector('span').textContent = r.address + ' · ' + r.url;
    const frame = document.createElement('iframe');
    frame.src = r.url + '?pane=1&parent=' + encodeURIComponent(location.origin);
    frame.title = 'receiver ' + r.name;
    box.append(head, frame);
    head.addEventListener('click', () => {
      choose(r.name);
      frame.focus();
    });
    r.frame = frame;
    r.origin = new URL(r.url).origin;
    r.box = box;
    return box;
  }

  function choose(name) {
    active = receivers.find((r) => r.name === name) || null;
    for (const r of receivers) r.box.classList.toggle('active', r === active);
    $('active').textContent = active ? 'receiver ' + active.name : '–';
  }

  // A pane says when it was clicked; a pane that takes the focus by other
  // means (the Tab key) is found when this page loses it.
  window.addEventListener('message', (e) => {
    const r = receivers.find((x) => x.origin === e.origin && x.frame.contentWindow === e.source);
    if (!r || !e.data) return;
    if (e.data.kinolane === 'clicked') choose(r.name);
    if (e.data.kinolane === 'fetches' && Array.isArray(e.data.fetches)) r.fetches = e.data.fetches;
  });
  window.addEventListener('blur', () => setTimeout(() => {
    const r = receivers.find((x) => x.frame === document.activeElement);
    if (r) choose(r.name);
  }));

  // While this page itself has the focus, keys go on to the active pane.
  const SCROLLING = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'PageUp', 'PageDown'];
  for (const type of ['keydown', 'keyup']) {
    document.addEventListener(type, (e) => {
      if (!active || e.ctrlKey || e.metaKey || e.altKey) return;
      if (SCROLLING.includes(e.key)) e.preventDefault();
      active.frame.contentWindow.postMessage(
          {kinolane: type, key: e.key, repeat: e.repeat}, active.origin);
    });
  }

  // ---- The link ----------------------------------------------------------

  const size = (n) => n < 0 ? '?' : n < 1e6 ? (n / 1e3).toFixed(1) + ' kB' :
                                         (n / 1e6).toFixed(n < 1e7 ? 2 : 1) + ' MB';
  const ago = (ms) => (ms < 1000 ? 'just now' : Math.round(ms / 1000) + ' s ago');

  function row(cells, className) {
    const tr = document.createElement('tr');
    if (className) tr.className = className;
    for (const c of cells) {
      const td = document.createElement('td');
      td.textContent = c;
      tr.append(td);
    }
    return tr;
  }

  // Where a transfer goes on the receiving side, from the downloads its
  // pane told: the buffer a peer recording plays from, Incoming for a
  // download, or the folder; '' while it is not known.
  const BUFFER = '/DataFiles/Duplink', INCOMING = '/DataFiles/Incoming';
  const base = (p) => p.replace(/^.*\//, '');
  function destination(t) {
    const r = receivers.find((x) => x.name === t.to);
    const fetches = (r && r.fetches) || [];
    const f = fetches.slice().reverse().find((x) => x.file === t.file) ||
        fetches.slice().reverse().find((x) => base(x.file) === base(t.file));
    if (!f) return '';
    const folder = f.target.replace(/\/[^/]*$/, '');
    if (folder === BUFFER) return 'into the buffer for playing (' + BUFFER + ')';
    if (folder === INCOMING) return 'into Incoming (' + INCOMING + ')';
    return 'into ' + folder;
  }

  function showLink(l) {
    const presence = [];
    for (const end of l.ends) {
      const k = l.kinds.find((x) => x.from === end.name && x.text === '1');
      const here = !!k && l.now - k.lastMs < PRESENCE_LOST_MS;
      const p = document.createElement('p');
      p.className = 'present' + (here ? ' on' : '');
      p.dataset.name = end.name;
      p.textContent = end.name + ' (' + end.address + '): ' +
          (k ? (here ? 'present, ' : 'silent since ') + ago(l.now - k.lastMs) : 'not heard yet');
      presence.push(p);
      const r = receivers.find((x) => x.name === end.name);
      if (r) r.box.querySelector('.presence-dot').classList.toggle('on', here);
    }
    $('presence').replaceChildren(...presence);

    $('dg-count').textContent = String(l.datagrams);
    $('kinds').replaceChildren(
        row(['from', 'text', 'meaning', 'count', 'last'], 'head'),
        ...l.kinds.map((k) => row([k.from, k.text, MEANINGS[k.text] || '', String(k.count),
                                   ago(l.now - k.lastMs)])));

    $('recent').replaceChildren(...l.recent.slice(-14).reverse().map((d) => {
      const li = document.createElement('li');
      li.textContent = (d.ms / 1000).toFixed(1) + ' s  ' + d.from + ' → ' + d.to + '  "' +
          d.text + '"' + (MEANINGS[d.text] ? '  ' + MEANINGS[d.text] : '');
      return li;
    }));

    $('transfers').replaceChildren(...l.transfers.slice().reverse().map((t) => {
      const div = document.createElement('div');
      div.className = 'transfer ' + t.state.replace(' ', '-');
      const pct = t.total > 0 ? Math.min(100, (100 * t.bytes) / t.total) : 0;
      div.innerHTML = '<p class="mono"></p><p class="where small"></p>' +
          '<div class="bar"><div></div></div><p class="small state"></p>';
      div.querySelector('p').textContent = t.from + ' → ' + t.to + '  ' + t.file;
      div.querySelector('.where').textContent = destination(t);
      div.querySelector('.bar div').style.width = pct + '%';
      div.querySelector('.state').textContent = size(t.bytes) + ' of ' + size(t.total) +
          (t.total > 0 ? ' · ' + Math.floor(pct) + ' %' : '') + ' · ' + t.state +
          (t.closedBy ? ' by ' + t.closedBy : '');
      return div;
    }));
    if (!l.transfers.length) $('transfers').textContent = 'none yet';
  }

  async function pollLink() {
    try {
      const r = await fetch('/link' + location.search, {cache: 'no-store'});
      if (r.ok) showLink(await r.json());
    } catch (e) {
      // The receiver ended; the panes say so.
    }
    setTimeout(pollLink, LINK_EVERY_MS);
  }

  async function start() {
    const r = await fetch('/pair.json' + location.search, {cache: 'no-store'});
    receivers = r.ok ? (await r.json()).receivers : [];
    if (!receivers.length) {
      $('panes').textContent = 'This receiver is not one of a pair (kinolane-sim --pair).';
      return;
    }
    $('panes').replaceChildren(...receivers.map(pane));
    choose(receivers[0].name);
    pollLink();
  }

  start();
})();
