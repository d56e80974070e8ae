// klavctl studio's page: plain JavaScript over the studio's own routes. The glass shows the
// frame the loop drew; the editor holds the configuration's text; every change of the text
// (typing, dragging, adding) runs when it is saved.
'use strict';

const SCALE = 2;
// The state is asked for again as soon as it came: the studio answers when the loop has drawn
// a frame after the one the page has (or after a while without one).
const RETRY_MS = 1000;
const VALUES_MS = 2000;
const DIRECTIONS = [0, 90, 180, 270];

const $ = (id) => document.getElementById(id);
let editor = null;
let state = null;
let shownFrame = -1;
let values = [];
let errorLine = null;
// The file's text the editor's text was made from, and its revision: the editor has unsaved
// changes when it holds another text.
let base = { revision: 0, text: '' };
// The file's text another program wrote while the editor had unsaved changes, until chosen.
let pending = null;

async function call(path, options) {
  const response = await fetch(path, Object.assign({ credentials: 'same-origin' }, options));
  let body = {};
  try {
    body = await response.json();
  } catch (ignored) {
    body = {};
  }
  return { status: response.status, body };
}

function post(path, body) {
  return call(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

function say(text, bad) {
  $('status').textContent = text;
  $('status').classList.toggle('bad', !!bad);
}

function clearError() {
  $('error').hidden = true;
  if (errorLine !== null) editor.removeLineClass(errorLine, 'background', 'error-line');
  errorLine = null;
}

function showError(error) {
  clearError();
  const where = error.line ? `line ${error.line}, column ${error.column}: ` : '';
  $('error').textContent = where + error.sentence;
  $('error').hidden = false;
  if (error.line) {
    errorLine = error.line - 1;
    editor.addLineClass(errorLine, 'background', 'error-line');
    editor.setCursor({ line: errorLine, ch: Math.max(0, error.column - 1) });
  }
  say('not saved: the glass keeps the last good frame', true);
}

// The editor's text replaced by an edit of the studio, keeping the place the person was at.
function setText(text) {
  const cursor = editor.getCursor();
  const scroll = editor.getScrollInfo();
  editor.setValue(text);
  editor.setCursor(cursor);
  editor.scrollTo(scroll.left, scroll.top);
}

function unsaved() {
  return editor.getValue() !== base.text;
}

function hideChanged() {
  pending = null;
  $('changed').hidden = true;
}

// The file changed on disk while the editor had unsaved changes: both are offered.
function offerChanged(revision, text) {
  pending = { revision, text };
  $('changedtext').textContent = `${state.file} was changed on disk by another program.`;
  $('changed').hidden = false;
}

// A text another program wrote: taken at once unless the editor has changes of its own.
function fileChanged() {
  if (unsaved()) {
    if (!pending || pending.revision !== state.revision) offerChanged(state.revision, state.text);
    return;
  }
  setText(state.text);
  base = { revision: state.revision, text: state.text };
  hideChanged();
  if (state.error) showError(state.error);
  else clearError();
  say(`${state.file} was changed on disk: its text is in the editor`);
}

async function save() {
  const body = { text: editor.getValue(), revision: base.revision };
  if (!state.file) {
    body.name = $('name').value.trim();
    if (!body.name) {
      $('name').hidden = false;
      $('name').focus();
      say('give the configuration a file name, then save', true);
      return false;
    }
  }
  const reply = await post('/api/save', body);
  if (reply.status === 200) {
    clearError();
    hideChanged();
    base = { revision: reply.body.revision, text: body.text };
    state.file = reply.body.file;
    $('name').hidden = true;
    $('file').textContent = state.file;
    say('saved');
    return true;
  }
  if (typeof reply.body.text === 'string') {
    offerChanged(reply.body.revision, reply.body.text);
    say('not saved: the file changed on disk', true);
  } else if (reply.body.error) {
    showError(reply.body.error);
  } else {
    say(`not saved (${reply.status})`, true);
  }
  return false;
}

// An edit of the text made by the studio, where the values stand; saved at once.
async function edit(change) {
  const reply = await post('/api/edit', Object.assign({ text: editor.getValue() }, change));
  if (reply.status !== 200) {
    say(reply.body.error ? reply.body.error.sentence : `no change (${reply.status})`, true);
    return;
  }
  setText(reply.body.text);
  if (state.file) await save();
  else say('changed: save to run it');
}

function drawDirections() {
  const holder = $('directions');
  holder.textContent = '';
  for (const degrees of DIRECTIONS) {
    const button = document.createElement('button');
    button.textContent = `${degrees}°`;
    button.dataset.degrees = degrees;
    button.addEventListener('click', () => edit({ op: 'direction', direction: degrees }));
    holder.appendChild(button);
  }
}

// A widget's box follows the pointer; on release the numbers change in the text.
function startDrag(event, widget, element, resizing) {
  event.preventDefault();
  event.stopPropagation();
  const startX = event.clientX;
  const startY = event.clientY;
  const [x, y, width, height] = widget.box;
  element.classList.add('dragging');
  const moved = (e) => {
    const dx = Math.round((e.clientX - startX) / SCALE);
    const dy = Math.round((e.clientY - startY) / SCALE);
    if (resizing) {
      element.style.width = `${Math.max(1, width + dx) * SCALE}px`;
      element.style.height = `${Math.max(1, height + dy) * SCALE}px`;
    } else {
      element.style.left = `${(x + dx) * SCALE}px`;
      element.style.top = `${(y + dy) * SCALE}px`;
    }
    return [dx, dy];
  };
  const move = (e) => moved(e);
  const up = (e) => {
    document.removeEventListener('mousemove', move);
    document.removeEventListener('mouseup', up);
    element.classList.remove('dragging');
    const [dx, dy] = moved(e);
    if (dx === 0 && dy === 0) return;
    const change = { op: 'move', page: state.page, widget: widget.index };
    const line = widget.x2 !== undefined;
    if (resizing && line) {
      // A line's handle is its far end.
      change.x2 = widget.x2 + dx;
      change.y2 = widget.y2 + dy;
    } else if (resizing) {
      change.width = Math.max(1, width + dx);
      change.height = Math.max(1, height + dy);
    } else {
      change.x = widget.x + dx;
      change.y = widget.y + dy;
      if (line) {
        change.x2 = widget.x2 + dx;
        change.y2 = widget.y2 + dy;
      }
    }
    edit(change);
  };
  document.addEventListener('mousemove', move);
  document.addEventListener('mouseup', up);
}

function drawBoxes() {
  const holder = $('boxes');
  holder.textContent = '';
  for (const widget of state.widgets) {
    const [x, y, width, height] = widget.box;
    const box = document.createElement('div');
    box.className = 'box';
    box.dataset.index = widget.index;
    box.style.left = `${x * SCALE}px`;
    box.style.top = `${y * SCALE}px`;
    box.style.width = `${Math.max(width, 1) * SCALE}px`;
    box.style.height = `${Math.max(height, 1) * SCALE}px`;
    const tip = `${widget.type} widget, line ${widget.line}`;
    box.addEventListener('mouseenter', () => { $('tip').textContent = tip; });
    box.addEventListener('mouseleave', () => { $('tip').textContent = ''; });
    box.addEventListener('mousedown', (e) => startDrag(e, widget, box, false));
    const handle = document.createElement('div');
    handle.className = 'handle';
    handle.addEventListener('mousedown', (e) => startDrag(e, widget, box, true));
    box.appendChild(handle);
    holder.appendChild(box);
  }
}

async function poll() {
  let reply = { status: 0 };
  try {
    reply = await call(`/api/state?after=${state ? state.frame : -1}`);
  } catch (ignored) {
    reply = { status: 0 };
  }
  if (reply.status === 200) {
    const first = state === null;
    const dragging = document.querySelector('.box.dragging');
    const before = state ? JSON.stringify(state.widgets) : '';
    state = reply.body;
    if (first) {
      editor.setValue(state.text);
      editor.clearHistory();
      base = { revision: state.revision, text: state.text };
      $('name').hidden = !!state.file;
      if (state.error) showError(state.error);
    }
    if (state.revision > base.revision) fileChanged();
    $('file').textContent = state.file || '(no file yet)';
    $('panel').textContent = state.onPanel ? 'on the panel' : 'no panel: the glass is a preview';
    for (const button of $('directions').children)
      button.classList.toggle('on', Number(button.dataset.degrees) === state.direction);
    if (state.frame !== shownFrame && state.width > 0) {
      shownFrame = state.frame;
      const frame = $('frame');
      frame.width = state.width * SCALE;
      frame.height = state.height * SCALE;
      frame.src = `/api/frame.png?n=${state.frame}`;
    }
    if (!dragging && JSON.stringify(state.widgets) !== before) drawBoxes();
  }
  setTimeout(poll, reply.status === 200 ? 0 : RETRY_MS);
}

function drawValues() {
  const filter = $('filter').value.trim().toLowerCase();
  const body = $('values').tBodies[0];
  body.textContent = '';
  for (const value of values) {
    if (filter && !value.name.toLowerCase().includes(filter)) continue;
    const row = body.insertRow();
    row.dataset.name = value.name;
    row.insertCell().textContent = value.name;
    const number = Number(value.value);
    row.insertCell().textContent = value.value !== '' && Number.isFinite(number)
      ? String(Math.round(number * 100) / 100) : value.value;
    const unit = row.insertCell();
    unit.className = 'unit';
    unit.textContent = value.unit;
    row.addEventListener('click', () => {
      editor.replaceSelection(`{${value.name}}`);
      editor.focus();
    });
  }
}

async function pollValues() {
  const reply = await call('/api/values');
  if (reply.status === 200) {
    values = reply.body;
    drawValues();
  }
  setTimeout(pollValues, VALUES_MS);
}

async function startFrom(name, layouts) {
  if (!name) return;
  if (unsaved() && !window.confirm('Replace the unsaved text?')) return;
  editor.setValue(layouts[name]);
  clearError();
  say('a new start: save to run it');
}

// The bytes of a dropped or chosen file, kept by the studio in the configuration's folder; the
// answer, or nothing when it was refused (and the page says why).
async function keep(route, file) {
  const reply = await call(`${route}?name=${encodeURIComponent(file.name)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/octet-stream' },
    body: await file.arrayBuffer(),
  });
  if (reply.status === 200) return reply.body;
  say(reply.body.error ? reply.body.error.sentence : `not kept (${reply.status})`, true);
  return null;
}

// A picture kept in the configuration's folder, then shown by a new image widget at the
// glass's centre, at most half the glass each way, or by a picture page of its own.
async function addPicture(file) {
  const kept = await keep('/api/picture', file);
  if (!kept) return;
  if ($('aspage').checked) {
    await edit({ op: 'page', kind: 'picture', path: kept.path });
    return;
  }
  const fit = Math.min(1, state.width / 2 / kept.width, state.height / 2 / kept.height);
  const width = Math.max(1, Math.round(kept.width * fit));
  const height = Math.max(1, Math.round(kept.height * fit));
  await edit({
    op: 'add', page: state.page, type: 'image', path: kept.path, width, height,
    x: Math.round((state.width - width) / 2), y: Math.round((state.height - height) / 2),
  });
}

// A clip is checked by converting it for the panel, which takes a moment; it becomes a clip
// page at the end of the file.
async function addClip(file) {
  say(`checking ${file.name} as the panel would play it…`);
  const kept = await keep('/api/clip', file);
  if (kept) await edit({ op: 'page', kind: 'clip', path: kept.path });
}

function addFile(file) {
  if (file.type.startsWith('video/')) addClip(file);
  else addPicture(file);
}

async function start() {
  editor = CodeMirror($('editor'), {
    mode: 'toml',
    lineNumbers: true,
    extraKeys: { 'Ctrl-S': save, 'Cmd-S': save },
  });
  drawDirections();
  $('save').addEventListener('click', save);
  $('filter').addEventListener('input', drawValues);
  // Loading keeps one's own text in the editor's history (undo brings it back); keeping it lets
  // the next save write over the file.
  $('load').addEventListener('click', () => {
    editor.setValue(pending.text);
    base = pending;
    hideChanged();
    clearError();
    say('the file\'s text is in the editor (undo brings yours back)');
  });
  $('keep').addEventListener('click', () => {
    base = { revision: pending.revision, text: pending.text };
    hideChanged();
    say('your text is kept: saving writes it over the file');
  });
  const layouts = await call('/api/layouts');
  $('start').addEventListener('change', (e) => {
    startFrom(e.target.value, layouts.body.layouts);
    e.target.value = '';
  });
  for (const type of layouts.body.widgets) {
    const button = document.createElement('button');
    button.textContent = type;
    button.dataset.type = type;
    button.addEventListener('click', () => edit({
      op: 'add', page: state.page, type, x: Math.round(state.width / 2), y: Math.round(state.height / 2),
    }));
    $('widgets').appendChild(button);
  }
  $('picture').addEventListener('change', (e) => {
    if (e.target.files.length) addFile(e.target.files[0]);
    e.target.value = '';
  });
  const glass = $('glass');
  glass.addEventListener('dragover', (e) => { e.preventDefault(); glass.classList.add('dropping'); });
  glass.addEventListener('dragleave', () => glass.classList.remove('dropping'));
  glass.addEventListener('drop', (e) => {
    e.preventDefault();
    glass.classList.remove('dropping');
    if (e.dataTransfer.files.length) addFile(e.dataTransfer.files[0]);
  });
  window.addEventListener('keydown', (e) => {
    // In the editor its own Ctrl-S has saved already.
    if ((e.ctrlKey || e.metaKey) && e.key === 's' && !e.defaultPrevented) {
      e.preventDefault();
      save();
    }
  });
  poll();
  pollValues();
}

start();
