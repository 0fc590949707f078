// The playground in a real browser: Debian's Chromium, headless, driven by
// playwright-core, the page served by a plain static file server
// (python3 -m http.server), as the README says to serve it.
//
// usage: node browser_test.mjs SITE_DIR
// Exit status 77 (skipped) when Chromium, the page or playwright-core is
// missing. Prints the time from opening the page to its first compiled
// result; that time is reported, not held to a limit.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { encodeProgram } from '../src/share.js';

const site = path.resolve(process.argv[2] || '');
const chromiumPath = process.env.ZK_CHROMIUM || '/usr/bin/chromium';
const skip = (why) => {
  console.log(`skipped: ${why}`);
  process.exit(77);
};
if (!fs.existsSync(chromiumPath)) skip(`no Chromium at ${chromiumPath} (apt-get install chromium)`);
if (!fs.existsSync(path.join(site, 'index.html'))) skip(`no page in '${site}': build it with web/build.sh`);
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed (npm ci in web/)');
}

// ---- the server and the browser --------------------------------------------

function startServer() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '-d', site], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`the file server did not start: ${seen}`)), 10000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ server, base: `http://127.0.0.1:${m[1]}/` });
      }
    });
    server.on('exit', (code) => reject(new Error(`the file server ended (${code}): ${seen}`)));
  });
}

const { server, base } = await startServer();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

// A page that records what must never happen: a dialog (alert), a script
// error, and a refusal by the page's security policy (something tried to
// put in markup, a script or a style it does not allow).
async function openPage(address) {
  const context = await browser.newContext({ viewport: { width: 1300, height: 800 }, acceptDownloads: true });
  const page = await context.newPage();
  page.trouble = [];
  page.on('dialog', (d) => {
    page.trouble.push(`a dialog opened: ${d.message()}`);
    d.dismiss().catch(() => {});
  });
  page.on('pageerror', (e) => page.trouble.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/favicon/.test(m.text())) page.trouble.push(`console error: ${m.text()}`);
  });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`policy violation: ${e.violatedDirective} ${e.sample}`);
    });
  });
  await page.goto(base + address);
  return page;
}

const compiles = (page) => page.evaluate(() => Number(document.body.dataset.compiles || 0));

// Waits for the compile after `count` compiles to be shown.
async function resultAfter(page, count) {
  await page.waitForFunction((n) => Number(document.body.dataset.compiles || 0) > n &&
    document.body.dataset.state !== 'busy', count, { timeout: 20000 });
}

const text = (page, selector) => page.locator(selector).first().textContent();
const editorText = (page) => page.evaluate(() => {
  const root = document.getElementById('editor').shadowRoot;
  return [...root.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\n');
});

// Selects the whole text and pastes `source` over it, as a user would.
// (Text typed into the editable element by the browser's own editing, as
// keyboard.insertText does, comes with style attributes that the page's
// policy refuses; the editor takes a paste in itself.)
async function replaceSource(page, source) {
  const before = await compiles(page);
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.locator('.cm-content').evaluate((content, text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, source);
  await resultAfter(page, before);
}

// ---- the checks -------------------------------------------------------------

const failures = [];
let passed = 0;
async function check(name, body) {
  let page = null;
  try {
    page = await body((p) => (page = p));
    if (page && page.trouble.length) throw new Error(page.trouble.join('\n'));
    ++passed;
    console.log(`ok: ${name}`);
  } catch (e) {
    failures.push(name);
    // Addresses can be megabytes long: the report is cut short.
    const report = String(e.stack || e).split('\n').map((l) => (l.length > 300 ? `${l.slice(0, 300)}…` : l));
    console.log(`FAIL: ${name}\n  ${report.join('\n  ')}`);
  } finally {
    if (page) await page.context().close();
  }
}

const assert = (condition, what) => {
  if (!condition) throw new Error(what);
};

let firstResultMs = null;

await check('the hello example compiles without a message, its listing shows Main', async (keep) => {
  const page = keep(await openPage(''));
  await resultAfter(page, 0);
  firstResultMs = Number(await page.evaluate(() => document.body.dataset.firstResultMs));
  assert(await page.locator('#messages .msg').count() === 0, 'messages shown for hello');
  assert(/exit status 0/.test(await text(page, '#status')), 'status is not exit status 0');
  const listing = await text(page, '#listing');
  assert(/\nMain:\n/.test(listing), `no label Main: in the listing:\n${listing}`);
  assert((await editorText(page)).includes('Message("Hello from zk32!")'), 'the hello source is not in the editor');
  return page;
});

await check('an error shows its numbered message, and clicking it goes to its place', async (keep) => {
  const page = keep(await openPage(''));
  await resultAfter(page, 0);
  await replaceSource(page, 'proc Main()\n  integer i\n  i = \nend\n');
  const first = page.locator('#messages .msg-error').first();
  assert(await first.count() === 1, 'no error shown');
  const number = await first.locator('.msg-number').textContent();
  const place = await first.locator('.msg-place').textContent();
  assert(/^2\d\d\d$/.test(number), `error number ${number}`);
  assert(place === 'hello.s:4:1', `error place ${place}`);
  assert(/Unknown operand 'end'/.test(await first.locator('.msg-text').textContent()), 'message text');
  // The hints and related places a message carries are listed under it.
  const notes = await first.locator('.note').allTextContents();
  for (const n of notes) assert(n.trim().length > 0, 'an empty note');
  await page.locator('#messages .msg-error .msg-head').first().click();
  const activeLine = await page.evaluate(() =>
    document.getElementById('editor').shadowRoot.querySelector('.cm-activeLine').textContent);
  assert(activeLine === 'end', `the cursor went to '${activeLine}', not to line 4`);
  assert(await page.locator('.cm-line.zk-line-error').count() >= 1, 'the line is not marked');
  return page;
});

// The compile's records carry notes: a hint, and places that belong to the
// message; a note with a place goes there when clicked.
await check('the notes of a message are listed under it: a hint, and a place to go to', async (keep) => {
  const page = keep(await openPage(''));
  await resultAfter(page, 0);
  await replaceSource(page, 'proc Main()\n  Mesage("<b>x</b>")\nend\n');
  let notes = page.locator('#messages .msg-error .note');
  assert(await notes.count() >= 1, 'the hint is not listed');
  assert(/did you mean 'Message'/.test(await notes.nth(0).textContent()), await notes.nth(0).textContent());

  await replaceSource(page, 'proc Main()\n  if 1\n    Message("x")\n');
  notes = page.locator('#messages .msg-error .note');
  assert(await notes.count() === 2, 'the open blocks are not listed');
  assert(/'if' begins here and is not closed/.test(await notes.nth(0).locator('.note-text').textContent()),
         await notes.nth(0).textContent());
  await notes.nth(0).locator('.note-place').click();
  const activeLine = await page.evaluate(() =>
    document.getElementById('editor').shadowRoot.querySelector('.cm-activeLine').textContent);
  assert(activeLine === '  if 1', `the note's place is not line 2: '${activeLine}'`);
  return page;
});

await check('a shared link opens the same program and options', async (keep) => {
  const source = 'proc Main()\n  integer n\n  n = 6 * 7\n  Message(Str(n))\nend\n';
  const page = keep(await openPage(''));
  await resultAfter(page, 0);
  await replaceSource(page, source);
  let count = await compiles(page);
  await page.locator('#opt-map').check();
  await resultAfter(page, count);
  await page.locator('#share').click();
  await page.locator('#notice').waitFor();
  const link = page.url();
  assert(/#1\.[A-Za-z0-9_-]+$/.test(link), `no program in the address: ${link}`);

  const other = await openPage(link.slice(base.length));
  try {
    await resultAfter(other, 0);
    assert(await editorText(other) === source, 'not the same source');
    assert(await other.locator('#opt-map').isChecked(), 'the map option is lost');
    count = await compiles(other);
    await other.locator('#show-map').click();
    assert((await text(other, '#map')).startsWith('Map file of: /play/hello.s'), 'no map file shown');
    assert(other.trouble.length === 0, other.trouble.join('\n'));
  } finally {
    await other.context().close();
  }
  return page;
});

await check('a hostile program shows as text, in every pane', async (keep) => {
  const hostile = [
    '$ "><img src=x onerror="window.pwned=1">',
    '// </textarea><script>window.pwned=2</script>',
    '/* "><img src=y onerror=alert(3)> */',
    '#message "</textarea><script>window.pwned=4</script>"',
    '#warn \'"><img src=z onerror=alert(5)>\'',
    'proc script_img_onerror()',
    'end',
    'proc Main()',
    '  string s[80]',
    '  integer script_onerror // </textarea>',
    '  s = "<script>window.pwned=6</script>"',
    '  Message(s + \'"><img src=q onerror=alert(7)>\')',
    '  script_img_onerror()',
    'end',
    '',
  ].join('\n');
  const hash = await encodeProgram({
    files: [{ name: 'main.s', text: hostile }],
    options: { internal: false, defines: '', map: true, debug: true },
  });
  const page = keep(await openPage('#' + hash));
  await resultAfter(page, 0);
  const found = await page.evaluate(() => {
    const root = document.getElementById('editor').shadowRoot;
    return {
      pwned: window.pwned,
      images: document.querySelectorAll('img').length + root.querySelectorAll('img').length,
      scripts: document.querySelectorAll('script').length + root.querySelectorAll('script').length,
      textareas: document.querySelectorAll('textarea').length,
      messages: document.getElementById('messages').textContent,
      listing: document.getElementById('listing').textContent,
      map: document.getElementById('map').textContent,
    };
  });
  assert(found.pwned === undefined, 'a script of the program ran');
  assert(found.images === 0 && found.textareas === 0, 'the program made elements of the page');
  assert(found.scripts === 1, `${found.scripts} script elements`);
  assert(found.messages.includes('</textarea><script>window.pwned=4</script>'), 'the #message text is not shown');
  assert(found.messages.includes('"><img src=z onerror=alert(5)>'), 'the #warn text is not shown');
  assert(found.messages.includes("'script_onerror'"), 'the name is not shown in a message');
  assert(found.listing.includes('<script>window.pwned=6</script>'), `the string is not in the listing:\n${found.listing}`);
  assert(found.listing.includes('script_img_onerror:'), 'the name is not in the listing');
  assert(found.map.includes('script_img_onerror'), 'the name is not in the map');
  // The listing writes a quote inside a string as \".
  assert(found.listing.includes('"\\"><img src=x onerror=\\"window.pwned=1\\">"'), 'the description is not in the listing');
  assert(found.listing.includes('><img src=q onerror=alert(7)>'), 'the second string is not in the listing');
  assert((await editorText(page)).includes('// </textarea><script>window.pwned=2</script>'), 'the comment is not in the editor');
  return page;
});

await check('a damaged link opens an empty editor with a message', async (keep) => {
  // (A longer address than the program could ever need is refused before it
  // is read, see share_test.mjs; Chromium itself takes seconds to open an
  // address of megabytes.)
  for (const fragment of ['1.%%%not-base64', '1.AAAAAAAAAA', '7.abc', '1.' + 'A'.repeat(200000)]) {
    const page = await openPage('#' + fragment);
    try {
      await resultAfter(page, 0);
      assert(await page.locator('#notice').isVisible(), `no notice for #${fragment.slice(0, 20)}`);
      assert(/could not be opened/.test(await text(page, '#notice')), 'the notice does not say why');
      assert(await editorText(page) === '', 'the editor is not empty');
      assert(page.trouble.length === 0, page.trouble.join('\n'));
    } finally {
      await page.context().close();
    }
  }
  // A program of more than 1 MB packs into a short link.
  const huge = await encodeProgram({
    files: [{ name: 'main.s', text: '// ' + 'x'.repeat(1 << 21) }],
    options: { internal: false, defines: '', map: false, debug: false },
  });
  const page = keep(await openPage('#' + huge));
  await resultAfter(page, 0);
  assert(/larger than 1 MB/.test(await text(page, '#notice')), 'the huge link is not refused');
  assert(await editorText(page) === '', 'the editor is not empty');
  return page;
});

await check('an include added as a second tab is compiled with the source; -v shows source lines', async (keep) => {
  const page = keep(await openPage(''));
  await resultAfter(page, 0);
  await page.locator('#opt-debug').check();
  await page.locator('.tab-add').click();
  await page.locator('.tab-name').fill('util.inc');
  await page.locator('.tab-name').press('Enter');
  await replaceSource(page, 'proc Helper()\n  Message("from the include")\nend\n');
  await page.locator('.file-tab', { hasText: 'hello.s' }).click();
  await replaceSource(page, '#include "util.inc"\nproc Main()\n  Helper()\nend\n');
  assert(await page.locator('#messages .msg').count() === 0,
    `messages: ${await text(page, '#messages')}`);
  const listing = await text(page, '#listing');
  assert(/\nHelper:\n/.test(listing), 'no label Helper: in the listing');
  assert(/; util\.inc:\d/.test(listing) && /; hello\.s:\d/.test(listing), `no source lines beside the code:\n${listing}`);
  return page;
});

await check('the examples menu loads an example with its include; the compiled file downloads', async (keep) => {
  const page = keep(await openPage(''));
  await resultAfter(page, 0);
  const count = await compiles(page);
  const value = await page.locator('#examples option', { hasText: 'textutil.s' }).getAttribute('value');
  await page.locator('#examples').selectOption(value);
  await resultAfter(page, count);
  const tabs = await page.locator('.file-tab').allTextContents();
  assert(tabs.join(' ') === 'textutil.s textutil.inc', `tabs ${tabs}`);
  assert(await page.locator('#messages .msg').count() === 0, 'the example has messages');
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  assert(download.suggestedFilename() === 'textutil.mac', download.suggestedFilename());
  const bytes = fs.readFileSync(await download.path());
  assert(bytes[0] === 0xff && bytes[1] === 0xff && bytes.subarray(2, 7).toString() === 'Quorx', 'not a compiled file');
  return page;
});

await browser.close();
server.kill();

if (firstResultMs !== null) console.log(`time from opening the page to its first compiled result: ${firstResultMs} ms`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
