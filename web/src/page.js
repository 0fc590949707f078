// The playground page: the editor with a tab per file, the options, the
// messages, the listing and the map file. The compile runs in a worker
// (client.js, worker.js) a moment after each change; the program lives in
// the page's address (share.js), so that the address is a link to it.
//
// Whatever a compile returns comes from a program someone may have shared:
// it is put into the page as text only (textContent), never as markup.
import { EditorState, StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import {
  Decoration, EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, keymap, lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, indentOnInput, syntaxHighlighting } from '@codemirror/language';
import { highlightSelectionMatches, searchKeymap } from '@codemirror/search';
import { buildRequest, emptyProgram } from './request.js';
import { encodeProgram, kFileNamePattern, kMaxFiles } from './share.js';
import { zkHighlighter, zkLanguage } from './zklang.js';

const kCompileDelay = 200;  // ms after the last keystroke
const kHashDelay = 400;

// Set by startPage.
let client = null;
let examples = [];
let programOfAddress = null;

const $ = (id) => document.getElementById(id);
const el = (tag, className, text) => {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
};

// ---- the editor -----------------------------------------------------------

// The lines that hold messages, marked by the worst of them.
const setMarks = StateEffect.define();
const marks = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) if (e.is(setMarks)) value = e.value;
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

const kRank = { text: 0, note: 1, warning: 2, error: 3 };

function marksFor(doc, messages) {
  const worst = new Map();
  for (const m of messages) {
    if (m.line < 1 || m.line > doc.lines || kRank[m.kind] === undefined) continue;
    if (!worst.has(m.line) || kRank[m.kind] > kRank[worst.get(m.line)]) worst.set(m.line, m.kind);
  }
  const builder = new RangeSetBuilder();
  for (const line of [...worst.keys()].sort((a, b) => a - b)) {
    const from = doc.line(line).from;
    builder.add(from, from, Decoration.line({ class: `zk-line-${worst.get(line)}` }));
  }
  return builder.finish();
}

const changed = EditorView.updateListener.of((update) => {
  if (update.docChanged) programChanged(kCompileDelay);
});

const extensions = [
  lineNumbers(),
  highlightActiveLineGutter(),
  highlightSpecialChars(),
  history(),
  drawSelection(),
  indentOnInput(),
  bracketMatching(),
  highlightActiveLine(),
  highlightSelectionMatches(),
  keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
  zkLanguage,
  syntaxHighlighting(zkHighlighter),
  marks,
  changed,
  EditorView.contentAttributes.of({ 'aria-label': 'Source text', spellcheck: 'false' }),
];

const makeState = (text) => EditorState.create({ doc: text, extensions });

// In a shadow root: there the editor component's generated styles are
// adopted style sheets, not the inline <style> elements that the page's
// security policy refuses.
const editorRoot = $('editor').attachShadow({ mode: 'open' });
const editorStyle = el('link');
editorStyle.rel = 'stylesheet';
editorStyle.href = 'editor.css';
editorRoot.append(editorStyle);
const view = new EditorView({ parent: editorRoot, root: editorRoot, state: makeState('') });

// ---- the program ------------------------------------------------------------

// files[0] is the source compiled; the others are there to be included.
let files = [];
let active = 0;

function currentProgram() {
  files[active].state = view.state;
  return {
    files: files.map((f) => ({ name: f.name, text: f.state.doc.toString() })),
    options: {
      internal: $('opt-internal').checked,
      defines: $('opt-defines').value,
      map: $('opt-map').checked,
      debug: $('opt-debug').checked,
    },
  };
}

// `compiled`: the program's compile is under way already.
function setProgram(program, compiled = false) {
  files = program.files.map((f) => ({ name: f.name, state: makeState(f.text) }));
  active = 0;
  view.setState(files[0].state);
  $('opt-internal').checked = program.options.internal;
  $('opt-defines').value = program.options.defines;
  $('opt-map').checked = program.options.map;
  $('opt-debug').checked = program.options.debug;
  renderTabs();
  if (!compiled) programChanged(0);
}

function showFile(index) {
  if (index === active) return;
  files[active].state = view.state;
  active = index;
  view.setState(files[index].state);
  renderTabs();
}

// ---- file tabs ----------------------------------------------------------------

function nameProblem(name, except) {
  if (!kFileNamePattern.test(name)) return 'a file name is letters, digits, _ . and - (no folders)';
  if (files.some((f, i) => i !== except && f.name.toLowerCase() === name.toLowerCase()))
    return 'there is a file of that name already (names are found whatever their case)';
  return '';
}

// An inline field for a file's name; `done(name)` with a sound name.
function nameField(initial, done, cancel) {
  const input = el('input', 'tab-name');
  input.value = initial;
  input.spellcheck = false;
  input.setAttribute('aria-label', 'File name');
  const finish = (commit) => {
    if (!input.isConnected) return;
    if (!commit) return cancel();
    const problem = done(input.value.trim());
    if (problem) {
      input.setCustomValidity(problem);
      input.reportValidity();
    }
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') finish(true);
    if (e.key === 'Escape') finish(false);
  });
  input.addEventListener('input', () => input.setCustomValidity(''));
  input.addEventListener('blur', () => finish(false));
  return input;
}

function renderTabs(editing = -1) {
  const bar = $('file-tabs');
  bar.replaceChildren();
  files.forEach((f, i) => {
    if (i === editing) {
      const field = nameField(f.name, (name) => {
        const problem = nameProblem(name, i);
        if (problem) return problem;
        f.name = name;
        renderTabs();
        programChanged(0);
        return '';
      }, () => renderTabs());
      bar.append(field);
      field.focus();
      field.select();
      return;
    }
    const tab = el('button', 'file-tab', f.name);
    tab.type = 'button';
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(i === active));
    tab.title = i === 0 ? 'The source compiled (double-click to rename)' : 'An include file (double-click to rename)';
    tab.addEventListener('click', () => showFile(i));
    tab.addEventListener('dblclick', () => renderTabs(i));
    const wrap = el('span', i === active ? 'tab active' : 'tab');
    wrap.append(tab);
    if (i > 0) {
      const close = el('button', 'tab-close', '×');
      close.type = 'button';
      close.setAttribute('aria-label', `Remove ${f.name}`);
      close.addEventListener('click', () => {
        files[active].state = view.state;
        files.splice(i, 1);
        active = active === i ? 0 : active > i ? active - 1 : active;
        view.setState(files[active].state);
        renderTabs();
        programChanged(0);
      });
      wrap.append(close);
    }
    bar.append(wrap);
  });
  if (editing === files.length) {
    const field = nameField(suggestName(), (name) => {
      const problem = nameProblem(name, -1);
      if (problem) return problem;
      files[active].state = view.state;
      files.push({ name, state: makeState('') });
      active = files.length - 1;
      view.setState(files[active].state);
      renderTabs();
      programChanged(0);
      return '';
    }, () => renderTabs());
    bar.append(field);
    field.focus();
    field.select();
  } else if (files.length < kMaxFiles) {
    const add = el('button', 'tab-add', '+');
    add.type = 'button';
    add.title = 'Add an include file';
    add.setAttribute('aria-label', 'Add an include file');
    add.addEventListener('click', () => renderTabs(files.length));
    bar.append(add);
  }
}

function suggestName() {
  for (let n = 1; ; ++n) {
    const name = n === 1 ? 'util.inc' : `util${n}.inc`;
    if (!nameProblem(name, -1)) return name;
  }
}

// ---- compiling ------------------------------------------------------------------

let compileTimer = 0;
let scheduled = false;  // a change waits for its compile to start
let compiles = 0;
let lastResult = null;

// The page is 'busy' from a change until the compile of the program as it
// then is has been shown.
function programChanged(delay) {
  clearTimeout(compileTimer);
  compileTimer = setTimeout(compileNow, delay);
  scheduled = true;
  document.body.dataset.state = 'busy';
  scheduleHash();
}

function compileNow() {
  scheduled = false;
  $('status').textContent = 'compiling…';
  client.compile(buildRequest(currentProgram()));
}

// ---- results --------------------------------------------------------------------

const kKindNames = { note: 'Note', warning: 'Warning', error: 'Error' };

function fileIndex(name) {
  const lower = name.toLowerCase();
  return files.findIndex((f) => f.name.toLowerCase() === lower);
}

function goTo(file, line, column) {
  const index = fileIndex(file);
  if (index < 0 || line < 1) return;
  showFile(index);
  const doc = view.state.doc;
  const l = doc.line(Math.min(line, doc.lines));
  const pos = l.from + Math.max(0, Math.min(column - 1, l.length));
  view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  view.focus();
}

function place(file, line, column) {
  if (!line) return file;
  return `${file}:${line}${column ? `:${column}` : ''}`;
}

function messageItem(m) {
  const item = el('li', `msg msg-${m.kind}`);
  if (m.kind === 'text') {
    item.append(el('span', 'msg-text', m.text));
    return item;
  }
  const head = el('div', 'msg-head');
  head.append(
    el('span', 'msg-kind', kKindNames[m.kind] || m.kind),
    el('span', 'msg-number', String(m.number).padStart(4, '0')),
    el('span', 'msg-place', place(m.file, m.line, m.column)),
    el('span', 'msg-text', m.text),
  );
  item.append(head);
  const reachable = fileIndex(m.file) >= 0 && m.line > 0;
  if (reachable) {
    head.tabIndex = 0;
    head.setAttribute('role', 'button');
    head.title = 'Go to this place';
    const go = () => goTo(m.file, m.line, m.column);
    head.addEventListener('click', go);
    head.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        go();
      }
    });
  }
  // Related notes: a hint how to mend it, or another place that matters.
  if (m.notes.length) {
    const notes = el('ul', 'msg-notes');
    for (const n of m.notes) {
      const note = el('li', `note note-${n.kind}`);
      note.append(el('span', 'note-kind', n.kind), el('span', 'note-text', n.text));
      if (n.file && n.line) {
        const where = el('span', 'note-place', place(n.file, n.line, n.column));
        if (fileIndex(n.file) >= 0) {
          where.tabIndex = 0;
          where.setAttribute('role', 'button');
          where.addEventListener('click', () => goTo(n.file, n.line, n.column));
        }
        note.append(where);
      }
      notes.append(note);
    }
    item.append(notes);
  }
  return item;
}

// The listing with its procedure labels ("Main:") and section heads set off.
function listingFragment(text) {
  const frag = document.createDocumentFragment();
  let plain = '';
  for (const line of text.split(/(?<=\n)/)) {
    const bare = line.replace(/\n$/, '');
    const cls = /^[^\s:]+:$/.test(bare) ? 'zk-label' : /^[a-z]/.test(bare) ? 'zk-section' : '';
    if (!cls) {
      plain += line;
      continue;
    }
    if (plain) frag.append(plain);
    plain = '';
    frag.append(el('span', cls, line));
  }
  if (plain) frag.append(plain);
  return frag;
}

const utf8 = new TextDecoder('utf-8', { fatal: false });

function showResult(result, error) {
  lastResult = result;
  const list = $('messages');
  list.replaceChildren();
  const status = $('status');
  if (!result) {
    status.textContent = `could not compile: ${error}`;
    document.body.dataset.state = scheduled || !client.idle ? 'busy' : 'failed';
    markFiles([]);
  } else {
    for (const m of result.messages) list.append(messageItem(m));
    if (!result.messages.length) list.append(el('li', 'msg-none', 'No messages.'));
    const counts = ['error', 'warning']
      .map((k) => [k, result.messages.filter((m) => m.kind === k).length])
      .filter(([, n]) => n > 0)
      .map(([k, n]) => `${n} ${k}${n > 1 ? 's' : ''}`);
    status.textContent = `exit status ${result.status}${counts.length ? `, ${counts.join(', ')}` : ''}` +
      ` (${Math.max(1, Math.round(result.elapsed))} ms)`;
    document.body.dataset.state = scheduled || !client.idle ? 'busy' : 'done';
    markFiles(result.messages);
  }
  const listing = $('listing');
  if (result && result.listingOf) {
    listing.replaceChildren(listingFragment(result.listing));
  } else {
    listing.textContent = result ? 'No compiled macro file: see the messages.' : '';
  }
  const map = result && result.outputs.find((o) => /\.map$/i.test(o.name));
  if (map) $('map').textContent = utf8.decode(map.bytes);
  else $('map').textContent = $('opt-map').checked ? 'No map file was written.' : 'The map file is written with the option “map file -m”.';
  $('download').disabled = !(result && macOutput(result));
  ++compiles;
  document.body.dataset.compiles = String(compiles);
  if (compiles === 1) document.body.dataset.firstResultMs = String(Math.round(performance.now()));
}

function markFiles(messages) {
  files[active].state = view.state;
  files.forEach((f, i) => {
    const mine = messages.filter((m) => m.file.toLowerCase() === f.name.toLowerCase());
    const effects = setMarks.of(marksFor(f.state.doc, mine));
    if (i === active) view.dispatch({ effects });
    else f.state = f.state.update({ effects }).state;
  });
}

const macOutput = (result) => result.outputs.find((o) => /\.mac$/i.test(o.name));

// ---- the address ------------------------------------------------------------------

let hashTimer = 0;
let hashWritten = '';

function scheduleHash() {
  clearTimeout(hashTimer);
  hashTimer = setTimeout(writeHash, kHashDelay);
}

let hashWrites = 0;

async function writeHash() {
  clearTimeout(hashTimer);
  const write = ++hashWrites;
  const code = await encodeProgram(currentProgram());
  // A later change may have been packed first: it is the one that stays.
  if (write !== hashWrites) return;
  hashWritten = '#' + code;
  if (location.hash !== hashWritten) window.history.replaceState(null, '', hashWritten);
}

function showNotice(text, extra) {
  const notice = $('notice');
  notice.replaceChildren(el('span', 'notice-text', text));
  if (extra) notice.append(extra);
  const close = el('button', 'notice-close', '×');
  close.type = 'button';
  close.setAttribute('aria-label', 'Close');
  close.addEventListener('click', () => { notice.hidden = true; });
  notice.append(close);
  notice.hidden = false;
}

function showOpened(opened, compiled) {
  setProgram(opened.program, compiled);
  if (opened.problem) showNotice(`This link's program could not be opened: ${opened.problem}. The editor starts empty.`);
  else $('notice').hidden = true;
}

window.addEventListener('hashchange', async () => {
  if (location.hash !== hashWritten) showOpened(await programOfAddress(location.hash), false);
});

// ---- controls -----------------------------------------------------------------------

function fillExamples() {
  const select = $('examples');
  const groups = new Map();
  examples.forEach((x, i) => {
    if (!groups.has(x.group)) {
      const g = el('optgroup');
      g.label = x.group;
      groups.set(x.group, g);
      select.append(g);
    }
    const option = el('option', '', x.title);
    option.value = String(i);
    groups.get(x.group).append(option);
  });
  select.addEventListener('change', () => {
    const x = examples[Number(select.value)];
    select.value = '';
    if (!x) return;
    // The program before stays one step back in the history.
    window.history.pushState(null, '', location.pathname + location.search);
    hashWritten = '';
    setProgram(x);
  });
}

for (const id of ['opt-internal', 'opt-map', 'opt-debug']) $(id).addEventListener('change', () => programChanged(0));
$('opt-defines').addEventListener('input', () => programChanged(kCompileDelay));

$('share').addEventListener('click', async () => {
  await writeHash();
  try {
    await navigator.clipboard.writeText(location.href);
    showNotice('The link to this program is copied.');
  } catch {
    const field = el('input', 'link-field');
    field.readOnly = true;
    field.value = location.href;
    showNotice('Copy the link to this program:', field);
    field.select();
  }
});

$('download').addEventListener('click', () => {
  const mac = lastResult && macOutput(lastResult);
  if (!mac) return;
  const url = URL.createObjectURL(new Blob([mac.bytes], { type: 'application/octet-stream' }));
  const a = el('a');
  a.href = url;
  a.download = mac.name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

function showPane(which) {
  for (const [tab, pane] of [['show-listing', 'listing'], ['show-map', 'map']]) {
    const on = pane === which;
    $(tab).setAttribute('aria-selected', String(on));
    $(pane).hidden = !on;
  }
}
$('show-listing').addEventListener('click', () => showPane('listing'));
$('show-map').addEventListener('click', () => showPane('map'));

// opened: { program, problem } read from the address, whose compile the
// client has under way.
export function startPage(start) {
  ({ client, examples, programOfAddress } = start);
  fillExamples();
  showOpened(start.opened, true);
  if (!client.idle) {
    document.body.dataset.state = 'busy';
    $('status').textContent = 'compiling…';
  }
  client.showWith((answer) => showResult(answer.result || null, answer.error || ''));
}
