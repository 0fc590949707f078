// The WebAssembly build of the compiler must write the same bytes as the
// native one. Every end-to-end case that compiles one source is run twice
// in a directory of the same name: by the native zk32 on disk, and by the
// module (through web/glue.cpp and the compile entry, as the playground
// runs it) from memory. Exit status, every message line and every file
// made must be the same, and the module's listing of the compiled file the
// same as the native zkdis's. ("Writing output to file" is zk32's own line,
// about the disk: the module writes nothing.)
//
// usage: node wasm_matches_native.mjs ZK32 ZKDIS SITE_DIR CASES_DIR
// Exit status 77 (skipped) when the module has not been built.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { compile } from '../src/compiler.js';

const [zk32, zkdis, site, casesDir] = process.argv.slice(2).map((a) => path.resolve(a));
const modulePath = path.resolve(site, 'zk32.js');
if (!fs.existsSync(modulePath)) {
  console.log(`${modulePath} is missing: build the page first (web/build.sh)`);
  process.exit(77);
}

// The words of an `args:` line: blanks separate, '...' keeps them.
function splitArgs(text) {
  const words = [];
  let cur = '';
  let any = false;
  let quoted = false;
  for (const ch of text) {
    if (ch === "'") {
      quoted = !quoted;
      any = true;
    } else if ((ch === ' ' || ch === '\t') && !quoted) {
      if (any) words.push(cur);
      cur = '';
      any = false;
    } else {
      cur += ch;
      any = true;
    }
  }
  if (any) words.push(cur);
  return words;
}

function parseCase(file) {
  const c = { args: [], files: [] };
  let current = null;
  for (const line of fs.readFileSync(file, 'latin1').split('\n').slice(0, -1)) {
    if (line.startsWith('=== ')) {
      const [kind, name] = splitArgs(line.slice(4));
      current = kind === 'file' ? { name, text: '' } : null;
      if (current) c.files.push(current);
      continue;
    }
    if (current) current.text += line + '\n';
    else if (line.startsWith('args:')) c.args = splitArgs(line.slice(5));
  }
  return c;
}

// An option begins with '-' or '/'; a word with a second '/' is a path.
const isOption = (w) => w[0] === '-' || (w[0] === '/' && w.indexOf('/', 1) < 0);

// One source, compiled by this run alone: no list, no pattern, no child
// runs, and only the options of a compile (the page's): installing an
// interface, prompting and the command's own words belong to zk32.
function compilesOneSource(args) {
  const sources = args.filter((w) => !isOption(w));
  if (sources.length !== 1 || /[@*?]/.test(sources[0])) return false;
  return args.every((w) => !isOption(w) || /^-[mviacq~d]/i.test(w));
}

function filesBelow(dir, relative = '') {
  const found = [];
  for (const e of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
    const rel = relative ? `${relative}/${e.name}` : e.name;
    if (e.isDirectory()) found.push(...filesBelow(dir, rel));
    else if (e.isFile()) found.push(rel);
  }
  return found.sort();
}

const require = createRequire(import.meta.url);
const createZk32 = require(modulePath);
// Handed over as bytes: the loader's own fetch cannot read a file path.
const module = await createZk32({ wasmBinary: fs.readFileSync(path.resolve(site, 'zk32.wasm')) });

// The dates the end-to-end runner gives its input files.
const fileDate = new Date(2024, 0, 2, 3, 4, 6);
let passed = 0;
let failed = 0;
const skipped = [];
for (const name of fs.readdirSync(casesDir).filter((n) => n.endsWith('.test')).sort()) {
  const tc = parseCase(path.join(casesDir, name));
  if (!compilesOneSource(tc.args)) {
    skipped.push(name);
    continue;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zk32-wasm-'));
  const files = [];
  for (const f of tc.files) {
    const target = path.join(dir, f.name);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    const bytes = Buffer.from(f.text, 'latin1');
    fs.writeFileSync(target, bytes);
    fs.utimesSync(target, fileDate, fileDate);
    files.push({ name: f.name, bytes });
  }
  const native = spawnSync(zk32, tc.args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  // Refusing an output that would replace the source is zk32's, about the
  // disk it writes: the module writes nothing.
  if (/would overwrite/.test(native.stdout.toString('utf8'))) {
    skipped.push(name);
    fs.rmSync(dir, { recursive: true, force: true });
    continue;
  }
  // What zk32 made: the new files and those it wrote over.
  const inputs = new Map(tc.files.map((f) => [f.name, Buffer.from(f.text, 'latin1')]));
  const changed = (n) => {
    const now = path.join(dir, n);
    return !fs.statSync(now).isFile() || Buffer.compare(fs.readFileSync(now), inputs.get(n)) !== 0;
  };
  const nativeOutputs = filesBelow(dir).filter((n) => !inputs.has(n) || changed(n));

  const wasm = compile(module, {
    directory: dir, fileTime: fileDate.getTime() / 1000, args: tc.args, files,
  });
  // An output named like a directory is refused by zk32, which writes to
  // the disk; the module writes nothing and has nothing to refuse.
  if (wasm.outputs.some((o) => fs.existsSync(path.join(dir, o.name)) &&
                               fs.statSync(path.join(dir, o.name)).isDirectory())) {
    skipped.push(name);
    fs.rmSync(dir, { recursive: true, force: true });
    continue;
  }
  const problems = [];
  if (wasm.status !== native.status) problems.push(`exit status ${wasm.status}, native ${native.status}`);
  const nativeText = native.stdout.toString('utf8').replace(/^Writing output to file .*\n/gm, '');
  if (wasm.console !== nativeText) {
    problems.push('console text differs');
    problems.push(`  native: ${JSON.stringify(nativeText)}`);
    problems.push(`  wasm:   ${JSON.stringify(wasm.console)}`);
  }
  const wasmNames = wasm.outputs.map((o) => o.name).sort();
  if (wasmNames.join('\n') !== nativeOutputs.join('\n'))
    problems.push(`files written: [${wasmNames}], native [${nativeOutputs}]`);
  for (const o of wasm.outputs) {
    const target = path.join(dir, o.name);
    if (!fs.existsSync(target)) continue;
    const mine = fs.readFileSync(target);
    if (Buffer.compare(mine, Buffer.from(o.bytes)) !== 0) problems.push(`${o.name} differs`);
  }
  if (wasm.listingOf) {
    const dis = spawnSync(zkdis, [wasm.listingOf], { cwd: dir });
    if (dis.stdout.toString('utf8') !== wasm.listing) problems.push(`listing of ${wasm.listingOf} differs from zkdis`);
  }
  if (problems.length) {
    ++failed;
    console.log(`FAIL ${name}\n  ${problems.join('\n  ')}`);
  } else {
    ++passed;
  }
  fs.rmSync(dir, { recursive: true, force: true });
}
console.log(`not one source, not compared: ${skipped.join(' ')}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed || passed === 0 ? 1 : 0);
